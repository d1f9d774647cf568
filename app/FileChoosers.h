#pragma once

#include "Encoding.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

// Where the user picks a file to open or a name and an encoding to save under. The window asks
// through these, so that a test can answer instead of a modal dialog.

struct SaveChoice {
    QString path;
    morvelle::Encoding encoding;
};

// An empty path: the user cancelled.
using OpenFileChooser = std::function<QString(QWidget *parent)>;
using SaveFileChooser =
    std::function<std::optional<SaveChoice>(QWidget *parent, const QString &suggestedPath)>;

// Replace how files are chosen (the file dialogs by default); each returns the previous way.
OpenFileChooser setOpenFileChooser(OpenFileChooser chooser);
SaveFileChooser setSaveFileChooser(SaveFileChooser chooser);

QString chooseFileToOpen(QWidget *parent);
std::optional<SaveChoice> chooseFileToSave(QWidget *parent, const QString &suggestedPath);

// The encodings the save dialog offers, the first the default: UTF-8, UTF-16LE (with a byte order
// mark), GB18030, GBK, Big5.
const std::vector<morvelle::Encoding> &saveEncodings();
