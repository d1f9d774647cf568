#pragma once

#include "ConversionRegistry.h"
#include "CorrectedConverters.h"
#include "TextConverter.h"
#include "WindowSettings.h"

#include <QMainWindow>
#include <functional>
#include <memory>

namespace Ui
{
class TForm1;
}
class BoxFiles;
class MemoEdit;

// The product texts, set by FormCreate.
extern QString ProductTitle;
extern QString ProductId;

// Where the window gets the converter of a conversion id; it throws DictionaryError (or
// ConfigurationError for a phrase configuration) when the conversion's data failed to load.
using ConverterLoader =
    std::function<std::shared_ptr<const morvelle::TextConverter>(const QString &conversionId)>;

// The registry's shared converters, as the window loads them by default.
std::shared_ptr<const morvelle::TextConverter> loadSharedConverter(const QString &conversionId);

// The main window: the upper and lower text boxes with the two conversion commands between
// them, the standard they convert by and the marks of places to check, the link buttons, Exit,
// and the about page.
class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    explicit TForm1(ConverterLoader loadConverter = loadSharedConverter, QWidget *parent = nullptr);
    ~TForm1() override;

    // The version the caption and the links show, read from the hidden Edit_SoftVer.
    QString VersionText() const;

    // Opens a text file into the upper box, as `morvelle FILE` does.
    void openIntoUpperBox(const QString &path);

protected:
    // Return on the focused site line opens its one link, as a click on it does.
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void FormCreate();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Memo1DblClick();
    void Button4Click();
    void Button6Click();
    void ComboBox1Change();
    void CheckBox1Click();

private:
    void applyWindowLook();
    void placeAboutLine();
    void showVersionDependentTexts();
    void fixWindowFrame();
    void centreOnScreen();
    void wireHandlers();
    // The handler, run so that an exception it throws goes to the default error handler.
    std::function<void()> reportingErrors(void (TForm1::*handler)());
    void offerStandards();
    void showTraditionalFace();
    void loadDictionaries();
    QString downConversion() const;
    QString upConversion() const;
    void convertBox(const MemoEdit &source, MemoEdit &target, const QString &conversionId);
    std::shared_ptr<const morvelle::TextConverter> loadOrReport(const QString &conversionId);
    void showMarkCount();
    void sayIfSettingsUnsaved(bool saved);
    void rememberCorrection(const MemoEdit &box, const QString &source, const QString &chosen);

    std::unique_ptr<Ui::TForm1> ui;
    ConverterLoader m_loadConverter;
    WindowSettings m_settings;
    BoxFiles *m_files = nullptr; // owned by the window
    CorrectedConverters m_corrected;
    bool m_saidSettingsUnsaved = false;
    // The conversion that filled each box last (where its corrections go), by box.
    QString m_upperConversion;
    QString m_lowerConversion;
};
