#pragma once

#include "Dictionaries.h"
#include "Dictionary.h"
#include "Direction.h"

#include <QMainWindow>
#include <functional>
#include <memory>

namespace Ui
{
class TForm1;
}
class QPlainTextEdit;

// The product texts, set by FormCreate.
extern QString ProductTitle;
extern QString ProductId;

// Where the window gets a direction's dictionary; it throws DictionaryError when that
// dictionary failed to load.
using DictionaryLoader = std::function<const morvelle::Dictionary &(morvelle::Direction)>;

// The main window: the upper and lower text boxes with the two conversion commands between
// them, the link buttons, Exit, and the about page.
class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    explicit TForm1(DictionaryLoader loadDictionary = morvelle::sharedDictionary,
                    QWidget *parent = nullptr);
    ~TForm1() override;

    // The version the caption and the links show, read from the hidden Edit_SoftVer.
    QString VersionText() const;

private slots:
    void FormCreate();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Memo1DblClick();
    void Button4Click();
    void Button6Click();

private:
    void applyWindowLook();
    void fixWindowFrame();
    void centreOnScreen();
    void wireHandlers();
    // The handler, run so that an exception it throws goes to the default error handler.
    std::function<void()> reportingErrors(void (TForm1::*handler)());
    void loadDictionaries();
    void convertBox(const QPlainTextEdit &source, QPlainTextEdit &target,
                    morvelle::Direction direction);

    std::unique_ptr<Ui::TForm1> ui;
    DictionaryLoader m_loadDictionary;
};
