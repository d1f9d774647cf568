#include "Unit1.h"

#include "ui_Unit1.h"

#include "BoxFiles.h"
#include "BoxFonts.h"
#include "BoxText.h"
#include "BusyCursor.h"
#include "ConfigurationError.h"
#include "ConversionStandards.h"
#include "Corrections.h"
#include "DictionaryError.h"
#include "ErrorBox.h"
#include "MemoEdit.h"
#include "SiteBases.h"
#include "SiteLinks.h"
#include "TextConversion.h"
#include "TextFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>

QString ProductTitle;
QString ProductId;

namespace
{

constexpr QSize kClientSize(605, 410);

QIcon badgeIcon()
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/morvelle-128.png"));
    icon.addFile(QStringLiteral(":/icons/morvelle-256.png"));
    return icon;
}

// The site's address is a link, which opens as "软件更新" does.
QString makerSiteText()
{
    // The spaces kept as they are, as in plain text, so the line breaks at them.
    return QStringLiteral("<p style=\"white-space: pre-wrap\">Quendrisol <a href=\"%1\">%1</a>"
                          "      我为人人 人人为我</p>")
        .arg(QString(UpdateSiteBase).toHtmlEscaped());
}

// One line for the about page: the version, the program's licence, where the phrase
// dictionaries come from and theirs.
QString aboutText(const QString &versionText)
{
    return QStringLiteral("版本 %1 · Apache License 2.0 · 词组词典取自 OpenCC %2（Apache "
                          "License 2.0）")
        .arg(versionText, QStringLiteral(MORVELLE_PHRASE_DATA_VERSION));
}

// The maker's site line, laid out as a self-sizing label would: it keeps its place and grows to
// hold the site name and address on one line (an address broken after "http://" reads badly;
// rich text, for the link, takes a few pixels more than plain text)
// and the motto below, in the font it really gets.
void fitMakerSiteLabel(QLabel &label)
{
    const QString siteLine = QStringLiteral("Quendrisol ") + UpdateSiteBase;
    const int width =
        std::max(label.width(), QFontMetrics(label.font()).horizontalAdvance(siteLine) + 10);
    label.resize(width, std::max(label.height(), label.heightForWidth(width)));
}

} // namespace

std::shared_ptr<const morvelle::TextConverter> loadSharedConverter(const QString &conversionId)
{
    return morvelle::sharedConverter(conversionId);
}

TForm1::TForm1(ConverterLoader loadConverter, QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TForm1>()),
      m_loadConverter(std::move(loadConverter)),
      m_settings(WindowSettings::load(standardForLocale(QLocale::system())))
{
    ui->setupUi(this);
    ui->Label1->setTextFormat(Qt::RichText);
    ui->Label1->setText(makerSiteText());
    ui->Label1->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    ui->Label1->installEventFilter(this);
    fixWindowFrame(); // first: changing the window flags re-polishes every control
    applyWindowLook();
    offerStandards();
    wireHandlers();
    m_files = new BoxFiles(*this, *ui->Memo1, *ui->Memo2, *ui->StatusBar1);
    runReportingErrors([this] { FormCreate(); });
    centreOnScreen();
    ui->Memo1->setFocus();
}

TForm1::~TForm1() = default;

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Label1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            reportingErrors (&TForm1::Button2Click)();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

QString TForm1::VersionText() const
{
    return ui->Edit_SoftVer->text();
}

void TForm1::openIntoUpperBox(const QString &path)
{
    m_files->open(*ui->Memo1, path);
}

void TForm1::applyWindowLook()
{
    // Set on every control of the client area, so the status bar keeps the system font. Each
    // control gets it itself: under a style sheet a font set on a parent does not reach the
    // children.
    const QFont font = windowFont();
    ui->clientArea->setFont(font);
    for (QWidget *control : ui->clientArea->findChildren<QWidget *>())
        control->setFont(font);
    fitMakerSiteLabel(*ui->Label1);
    QPalette buttonFace = palette();
    buttonFace.setColor(QPalette::Window, buttonFace.color(QPalette::Button));
    setPalette(buttonFace);
    setWindowIcon(badgeIcon());
}

// Below the maker's label, which keeps its place: one line, centred on the page.
void TForm1::placeAboutLine()
{
    const QLabel &maker = *ui->Label1;
    QLabel &about = *ui->Label2;
    const int pageWidth = ui->PageControl1->width();
    const int width = std::min(about.fontMetrics().horizontalAdvance(about.text()) + 4, pageWidth);
    about.setGeometry((pageWidth - width) / 2, maker.geometry().bottom() + 8, width,
                      about.fontMetrics().height() + 4);
}

void TForm1::fixWindowFrame()
{
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                            Qt::WindowCloseButtonHint;
#ifdef Q_OS_WIN
    flags |= Qt::MSWindowsFixedSizeDialogHint;
#endif
    setWindowFlags(flags);
    ui->StatusBar1->setFixedHeight(19);
    setFixedSize(kClientSize);
}

void TForm1::centreOnScreen()
{
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                    screen()->availableGeometry()));
}

void TForm1::wireHandlers()
{
    connect(ui->Button1, &QPushButton::clicked, this, reportingErrors(&TForm1::Button1Click));
    connect(ui->Button2, &QPushButton::clicked, this, reportingErrors(&TForm1::Button2Click));
    connect(ui->Button3, &QPushButton::clicked, this, reportingErrors(&TForm1::Button3Click));
    connect(ui->Button4, &QPushButton::clicked, this, reportingErrors(&TForm1::Button4Click));
    connect(ui->Button6, &QPushButton::clicked, this, reportingErrors(&TForm1::Button6Click));
    connect(ui->Memo1, &MemoEdit::doubleClicked, this, reportingErrors(&TForm1::Memo1DblClick));
    connect(ui->ComboBox1, &QComboBox::currentIndexChanged, this,
            reportingErrors(&TForm1::ComboBox1Change));
    connect(ui->CheckBox1, &QCheckBox::toggled, this, reportingErrors(&TForm1::CheckBox1Click));
    for (MemoEdit *box : {ui->Memo1, ui->Memo2}) {
        connect(&box->marks(), &BoxMarks::countChanged, this, &TForm1::showMarkCount);
        connect(box, &MemoEdit::correctionChosen, this,
                [this, box](const QString &source, const QString &chosen) {
                    rememberCorrection(*box, source, chosen);
                });
    }
    connect(ui->Edit_SoftVer, &QLineEdit::textChanged, this, &TForm1::showVersionDependentTexts);
    connect(ui->PageControl1, &QTabWidget::currentChanged, this, &TForm1::showMarkCount);
    connect(ui->Label1, &QLabel::linkActivated, this, reportingErrors(&TForm1::Button2Click));
}

// The standards in the selector, and the choices remembered from the last run.
void TForm1::offerStandards()
{
    for (const ConversionStandard &standard : conversionStandards()) {
        ui->ComboBox1->addItem(standard.label);
        if (!standard.toolTip.isEmpty())
            ui->ComboBox1->setItemData(ui->ComboBox1->count() - 1, standard.toolTip,
                                       Qt::ToolTipRole);
    }
    ui->ComboBox1->setCurrentIndex(standardIndexOf(m_settings.standard));
    ui->ComboBox1->setToolTip(
        QStringLiteral("转换标准：两个按钮按它转换（逐字的内置字典，或按词组的"
                       "通用、台湾、香港标准）"));
    ui->ComboBox1->setAccessibleName(QStringLiteral("转换标准"));
    showTraditionalFace();
    ui->CheckBox1->setChecked(m_settings.showMarks);
    for (MemoEdit *box : {ui->Memo1, ui->Memo2})
        box->marks().setShown(m_settings.showMarks);
}

// What depends on the version: the link buttons' addresses and the about line.
void TForm1::showVersionDependentTexts()
{
    ui->Button2->setToolTip(siteLink(UpdateSiteBase, ProductId, VersionText()).toString());
    ui->Button4->setToolTip(siteLink(LookupSiteBase, ProductId, VersionText()).toString());
    ui->Label2->setText(aboutText(VersionText()));
    placeAboutLine();
}

std::function<void()> TForm1::reportingErrors(void (TForm1::*handler)())
{
    // The exception stops here, before it could unwind through Qt's own frames, which Qt does
    // not clean up after.
    return [this, handler] { runReportingErrors([this, handler] { (this->*handler)(); }); };
}

void TForm1::FormCreate()
{
    ProductId = QStringLiteral("Quendrisol");
    ProductTitle = QStringLiteral("Morvelle");
    setWindowTitle(ProductTitle + VersionText());
    ui->PageControl1->setTabText(ui->PageControl1->indexOf(ui->TabSheet1), ProductTitle);
    showVersionDependentTexts();
    loadDictionaries();
}

void TForm1::loadDictionaries()
{
    // Loaded now so that a broken dictionary is reported when the window opens.
    m_loadConverter(downConversion());
    m_loadConverter(upConversion());
}

QString TForm1::downConversion() const
{
    return conversionStandards()
        .at(size_t(std::max(0, ui->ComboBox1->currentIndex())))
        .downConversion;
}

QString TForm1::upConversion() const
{
    const morvelle::ConversionInfo *down = morvelle::findConversion(downConversion());
    return down ? down->reverseId : QString();
}

void TForm1::Button1Click()
{
    close();
}

void TForm1::Button2Click()
{
    openInBrowser(siteLink(UpdateSiteBase, ProductId, VersionText()));
}

void TForm1::Button3Click()
{
    convertBox(*ui->Memo1, *ui->Memo2, downConversion());
}

void TForm1::Memo1DblClick()
{
    if (ui->Memo1->document()->isEmpty())
        return;
    const BusyCursor busy(BusyCursor::isLong(ui->Memo1->document()->characterCount()));
    replaceBoxText(*ui->Memo1, QString());
    ui->StatusBar1->showMessage(QStringLiteral("已清空（Ctrl+Z 恢复）"));
}

void TForm1::Button4Click()
{
    openInBrowser(siteLink(LookupSiteBase, ProductId, VersionText()));
}

void TForm1::Button6Click()
{
    convertBox(*ui->Memo2, *ui->Memo1, upConversion());
}

// The lower box holds traditional text: in the face of the chosen standard's region.
void TForm1::showTraditionalFace()
{
    const bool hongKong = downConversion().startsWith(QLatin1String("s2hk"));
    ui->Memo2->setFont(traditionalBoxFont(hongKong));
}

void TForm1::ComboBox1Change()
{
    showTraditionalFace();
    m_settings.standard = downConversion();
    sayIfSettingsUnsaved(m_settings.saveStandard());
    loadDictionaries(); // a standard whose data is broken says so when it is chosen
}

void TForm1::CheckBox1Click()
{
    m_settings.showMarks = ui->CheckBox1->isChecked();
    sayIfSettingsUnsaved(m_settings.saveShowMarks());
    for (MemoEdit *box : {ui->Memo1, ui->Memo2})
        box->marks().setShown(m_settings.showMarks);
}

// Once a window: the choices still work, they are only not remembered.
void TForm1::sayIfSettingsUnsaved(bool saved)
{
    if (saved || m_saidSettingsUnsaved)
        return;
    m_saidSettingsUnsaved = true;
    ui->StatusBar1->showMessage(
        QStringLiteral("无法保存设置（%1），下次启动不会记得这次的选择")
            .arg(QDir::toNativeSeparators(
                QSettings(QStringLiteral("Quendrisol"), QStringLiteral("Morvelle")).fileName())));
}

// "12 处可选" while there are marked places to check; empty otherwise, and on the about page.
void TForm1::showMarkCount()
{
    if (ui->PageControl1->currentWidget() != ui->TabSheet1) {
        ui->StatusBar1->clearMessage();
        return;
    }
    qsizetype count = 0;
    for (MemoEdit *box : {ui->Memo1, ui->Memo2})
        count += box->marks().isShown() ? box->marks().count() : 0;
    if (count > 0)
        ui->StatusBar1->showMessage(QStringLiteral("%1 处可选").arg(count));
    else
        ui->StatusBar1->clearMessage();
}

void TForm1::convertBox(const MemoEdit &source, MemoEdit &target, const QString &conversionId)
{
    const QString text = rawBoxText(source);
    const BusyCursor busy(BusyCursor::isLong(text.size()));
    const std::shared_ptr<const morvelle::TextConverter> standard = loadOrReport(conversionId);
    if (!standard)
        return; // copying the text unconverted would look like success
    const CorrectedConverters::Choice choice = m_corrected.converterFor(conversionId, standard);
    if (!choice.problem.isEmpty())
        showErrorSentence(choice.problem);
    const morvelle::ConvertedText converted = morvelle::convertWithMarks(*choice.converter, text);
    target.marks().recordBefore();
    replaceBoxText(target, converted.text);
    target.marks().setMarks(converted.marks);
    target.marks().recordAfter();
    m_files->carryLineBreaks(source, target);
    (&target == ui->Memo1 ? m_upperConversion : m_lowerConversion) = conversionId;
}

// "总是改为": kept in the corrections file of the conversion that filled the box.
void TForm1::rememberCorrection(const MemoEdit &box, const QString &source, const QString &chosen)
{
    const QString &conversionId = &box == ui->Memo1 ? m_upperConversion : m_lowerConversion;
    if (conversionId.isEmpty())
        return;
    try {
        corrections::record(conversionId, source, chosen);
    } catch (const TextFileError &error) {
        showErrorSentence(error.message());
        return;
    }
    ui->StatusBar1->showMessage(
        QStringLiteral("已记住：%1 → %2（%3）")
            .arg(source, chosen, QFileInfo(corrections::fileFor(conversionId)).fileName()));
}

// The converter, or nothing when its data could not be loaded (the user is told which).
std::shared_ptr<const morvelle::TextConverter> TForm1::loadOrReport(const QString &conversionId)
{
    const QString direction = conversionId == downConversion() ? QStringLiteral("简体转繁体")
                                                               : QStringLiteral("繁体转简体");
    const auto report = [&direction](const QString &dictionary, const QString &message) {
        showErrorMessage(QStringLiteral("%1的词典“%2”无法载入，没有转换任何文字：%3")
                             .arg(direction, dictionary, message));
    };
    try {
        return m_loadConverter(conversionId);
    } catch (const morvelle::DictionaryError &error) {
        report(error.dictionaryName(), error.message());
    } catch (const morvelle::phrase::ConfigurationError &error) {
        report(error.fileName(), error.reason());
    }
    return nullptr;
}
