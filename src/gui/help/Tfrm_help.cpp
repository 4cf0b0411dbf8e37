/*
 * Keeps one help window for the whole program in a guarded static pointer. Every way of opening it
 * (the F1 filter, ShowHelp, ShowHelpTopic) goes through Present, which creates the window on first
 * use, reparents it under whatever modal window is running and moves it to a section. A window's
 * section is found by walking up from its top-level window through each owning window and matching
 * class names, without namespace, against a fixed table of anchors. The browser subclass rewrites
 * each loaded HTML page and each oversized picture before Qt renders it. Tfrm_help wires its
 * toolbar actions to the browser's history, to the contents page and to a wrapping text search.
 */
#include "help/Tfrm_help.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace pressel {

namespace {

// A QPointer, so the pointer turns null by itself once the window is deleted, with its modal owner
// or at quit; the next Present then makes a new one.
QPointer<Tfrm_help> &Instance() {
    static QPointer<Tfrm_help> window;
    return window;
}

// A flat button that takes its text, icon, shortcut and enabled state from the action, so
// disabling the action also disables the button.
QToolButton *Button(QWidget *parent, const char *name, QAction *action) {
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setDefaultAction(action);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}

// The manual's sections about the windows, by the windows' classes.
struct TTopic {
    const char *Class;
    const char *Anchor;
};
// Several windows share one anchor. A class missing from the table has no topic of its own, and
// HelpTopicFor then tries the window that owns it.
const TTopic kTopics[] = {
    {"TfmKPDesigner", "designer"},  {"TdlKPInspector", "designer"},
    {"TdlKPEditors", "designer"},   {"TdlLinkEditor", "designer"},
    {"TdlKPPreview", "printing"},   {"TdlPrinterCalibration", "printing"},
    {"Tfrm_split", "batch"},        {"Tfrm_print_fail", "batch"},
    {"Tfrm_input", "input"},        {"Tfrm_edit_dlg", "input"},
    {"Tfrm_set_page", "pagesetup"},
};

// Compares only the part after the last "::", so a class inside a namespace matches its bare name;
// e.g. "pressel::Tfrm_split" becomes "Tfrm_split" and gives "batch". Returns nullptr when no entry
// matches.
const char *TopicOfClass(const QWidget *w) {
    QString name = QString::fromLatin1(w->metaObject()->className());
    name = name.section(QStringLiteral("::"), -1);
    for (const TTopic &t : kTopics)
        if (name == QLatin1String(t.Class))
            return t.Anchor;
    return nullptr;
}

Tfrm_help *Present(const QString *topic) {
    // A modal window blocks every other window but its own: the help window becomes its
    // child window while it runs (and goes with it).
    QWidget *owner = QApplication::activeModalWidget();
    QPointer<Tfrm_help> &w = Instance();
    // Only a top-level help window is moved, to the running modal window or to none, keeping
    // Qt::Window so it stays a separate window. setParent hides the widget and may drop its
    // position, so the geometry is saved and put back, and show() below makes it visible again.
    if (w && w->parentWidget() != owner && w->isWindow()) {
        const QRect at = w->geometry();
        w->setParent(owner, Qt::Window);
        w->setGeometry(at);
    }
    // Made with the modal window as parent, it is deleted along with that window; the QPointer
    // then reads null and a new one is made next time.
    if (!w) {
        w = new Tfrm_help(owner);
        // With no parent nothing owns it, so it is deleted when the application is about to quit.
        if (!owner)
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, w, &QObject::deleteLater);
    }
    // A null topic (F1 inside the help window) leaves the page where it is; an empty one goes to
    // the top of the contents page.
    if (topic)
        w->ShowTopic(*topic);
    // show, raise and activateWindow in turn bring a hidden or covered window to the front and
    // give it the focus.
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

// The manual's browser. The pages are written for web browsers; Qt's rich text knows a
// subset of HTML and CSS: figures become plain blocks, the line height of the page (which
// Qt would give the lines of the pictures too) is left out, a picture between paragraphs
// gets a block of its own, and pictures wider than a page of text are shown scaled to its
// width (there is no "max-width").
class THelpBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    // Every page the browser loads passes through here after the default loader; it may hand back
    // a QString or raw bytes, and bytes are read as UTF-8.
    QVariant loadResource(int type, const QUrl &name) override {
        QVariant v = QTextBrowser::loadResource(type, name);
        if (type == QTextDocument::HtmlResource) {
            QString html = v.typeId() == QMetaType::QString ? v.toString()
                                                            : QString::fromUtf8(v.toByteArray());
            // e.g. <figure> becomes <div> and </figcaption> becomes </p>; the captured slash keeps
            // opening and closing tags paired.
            html.replace(QRegularExpression(QStringLiteral("<(/?)figure>")),
                         QStringLiteral("<\\1div>"));
            html.replace(QRegularExpression(QStringLiteral("<(/?)figcaption>")),
                         QStringLiteral("<\\1p>"));
            // Drops each line-height declaration up to its semicolon, or up to a closing brace,
            // which stays in place.
            html.remove(QRegularExpression(QStringLiteral("line-height:[^;}]*;?")));
            // A picture standing between paragraphs gets a block of its own.
            html.replace(QRegularExpression(QStringLiteral("^(<img [^>]*>)$"),
                                            QRegularExpression::MultilineOption),
                         QStringLiteral("<div>\\1</div>"));
            return html;
        }
        // Resources that are neither pages nor images pass through unchanged.
        if (type != QTextDocument::ImageResource)
            return v;
        // An image may arrive as a QImage or as file bytes; bytes are decoded so the width can be
        // checked.
        QImage image = v.value<QImage>();
        if (image.isNull())
            image = QImage::fromData(v.toByteArray());
        constexpr int kMaxWidth = 760;
        // e.g. a 1520×900 picture is returned as 760×450, keeping its proportions; narrower
        // pictures pass through as loaded.
        if (image.width() > kMaxWidth)
            return image.scaledToWidth(kMaxWidth, Qt::SmoothTransformation);
        return v;
    }
};

// Installed on the application object, so it sees the events of every object in the program.
class THelpKeyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override {
        const QEvent::Type type = event->type();
        // Only key events of widgets are looked at; every other event goes on untouched.
        if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) ||
            !watched->isWidgetType())
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Only a plain F1 counts; Shift+F1 or Ctrl+F1 pass through.
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        // F1 is taken before the shortcuts: the designer's tool windows (batch printing,
        // data entry) share its keys, and F1 there is about them, not about the designer.
        event->accept();
        // The help opens only on the KeyPress that follows the accepted ShortcutOverride, so one
        // F1 opens it once.
        if (type == QEvent::KeyPress)
            ShowHelp(static_cast<QWidget *>(watched));
        // Returning true keeps both events from the widget and its shortcuts.
        return true;
    }
};

} // namespace

// Tries the installed layout, then a help folder beside the executable, then the source folder
// given at build time. The first that exists wins, as an absolute path, so the same file always
// gives the same URL for ShowTopic's comparison with the current source.
QString HelpContentsFile() {
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString &candidate :
         {dir + "/../share/pressel/help/contents.htm", dir + "/help/contents.htm",
          QStringLiteral(PRESSEL_HELP_SOURCE_DIR "/contents.htm")}) {
        if (QFileInfo::exists(candidate))
            return QFileInfo(candidate).absoluteFilePath();
    }
    return QString();
}

// Starts at the widget's own top-level window and after each miss moves to the top-level window of
// that window's parent, so a dialog with no table entry takes the topic of the window that owns
// it. A null widget or no match gives an empty string, the top of the manual.
QString HelpTopicFor(const QWidget *window) {
    for (const QWidget *w = window ? window->window() : nullptr; w;
         w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
        if (const char *anchor = TopicOfClass(w))
            return QString::fromLatin1(anchor);
    }
    return QString();
}

Tfrm_help *ShowHelp(QWidget *from) {
    // F1 in the help window itself keeps the page shown.
    if (from && qobject_cast<Tfrm_help *>(from->window()))
        return Present(nullptr);
    // From any other window, or from null, the section is looked up; an empty result shows the
    // top.
    const QString topic = HelpTopicFor(from);
    return Present(&topic);
}

Tfrm_help *ShowHelpTopic(const QString &topic) {
    return Present(&topic);
}

// Creates nothing: null if no window was made yet or the last one was deleted.
Tfrm_help *HelpWindow() {
    return Instance();
}

void InstallHelpKey() {
    // The static pointer makes repeated calls install the filter once; with no application object
    // there is nothing to install it on.
    static THelpKeyFilter *filter = nullptr;
    if (filter || !qApp)
        return;
    // Parented to the application object, so it lives as long as the application.
    filter = new THelpKeyFilter(qApp);
    qApp->installEventFilter(filter);
}

Tfrm_help::Tfrm_help(QWidget *parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frm_help"));
    setAttribute(Qt::WA_QuitOnClose, false); // closing the designer ends the program
    resize(900, 700);

    QStyle *style = this->style();
    auto *back =
        new QAction(style->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("后退"), this);
    // Back and Forward start disabled and then follow the browser's backwardAvailable and
    // forwardAvailable signals connected below.
    back->setShortcut(QKeySequence::Back);
    back->setEnabled(false);
    auto *forward =
        new QAction(style->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("前进"), this);
    forward->setShortcut(QKeySequence::Forward);
    forward->setEnabled(false);
    auto *home =
        new QAction(style->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("目录"), this);
    auto *next = new QAction(QStringLiteral("下一个"), this);
    auto *previous = new QAction(QStringLiteral("上一个"), this);
    // An action with no button: added to the window so its shortcut works anywhere in it, and it
    // only moves the focus to the find field.
    auto *findKey = new QAction(this);
    findKey->setShortcut(QKeySequence::Find);
    addAction(findKey);
    next->setShortcut(QKeySequence::FindNext);
    previous->setShortcut(QKeySequence::FindPrevious);

    browser_ = new THelpBrowser(this);
    browser_->setObjectName(QStringLiteral("Browser_help"));
    // Links to other sites are handed to the system's web browser; links within the manual stay in
    // this window.
    browser_->setOpenExternalLinks(true);
    find_ = new QLineEdit(this);
    find_->setObjectName(QStringLiteral("Edit_find"));
    find_->setPlaceholderText(QStringLiteral("在帮助中查找"));
    find_->setClearButtonEnabled(true);
    find_->setMaximumWidth(240);
    found_ = new QLabel(this);
    found_->setObjectName(QStringLiteral("Label_found"));

    auto *bar = new QHBoxLayout;
    bar->addWidget(Button(this, "Button_back", back));
    bar->addWidget(Button(this, "Button_forward", forward));
    bar->addWidget(Button(this, "Button_home", home));
    bar->addSpacing(16);
    bar->addWidget(new QLabel(QStringLiteral("查找："), this));
    bar->addWidget(find_);
    bar->addWidget(Button(this, "Button_findNext", next));
    bar->addWidget(Button(this, "Button_findPrevious", previous));
    // The stretch factor gives the not-found message the rest of the bar.
    bar->addWidget(found_, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(browser_, 1);

    connect(back, &QAction::triggered, browser_, &QTextBrowser::backward);
    connect(forward, &QAction::triggered, browser_, &QTextBrowser::forward);
    // Home is ShowTopic with no anchor: the contents page at its top.
    connect(home, &QAction::triggered, this, [this] { ShowTopic(QString()); });
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    // The title follows every page change, using that page's own title.
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] { UpdateTitle(); });
    connect(find_, &QLineEdit::returnPressed, this, [this] { Find(find_->text()); });
    // Editing the search text clears the last not-found message and the red background.
    connect(find_, &QLineEdit::textChanged, this, [this] {
        found_->clear();
        find_->setStyleSheet(QString());
    });
    connect(next, &QAction::triggered, this, [this] { Find(find_->text()); });
    connect(previous, &QAction::triggered, this, [this] { Find(find_->text(), true); });
    connect(findKey, &QAction::triggered, this, [this] {
        find_->setFocus();
        find_->selectAll();
    });
    // Sets the default title before any page is loaded.
    UpdateTitle();
}

void Tfrm_help::ShowTopic(const QString &topic) {
    const QString file = HelpContentsFile();
    // With no manual found, a page explaining where it was looked for is shown instead, with the
    // program's folder HTML-escaped.
    if (file.isEmpty()) {
        browser_->setHtml(
            QStringLiteral("<h2>找不到用户手册</h2><p>帮助页 help/contents.htm 没有安装："
                           "程序在 %1/../share/pressel/help 中找它。</p>")
                .arg(QCoreApplication::applicationDirPath().toHtmlEscaped()));
        UpdateTitle();
        return;
    }
    QUrl url = QUrl::fromLocalFile(file);
    if (!topic.isEmpty())
        url.setFragment(topic);
    // Same page and same anchor: scrolls to the anchor directly instead of setting the same source
    // again.
    if (browser_->source() == url && !topic.isEmpty())
        browser_->scrollToAnchor(topic);
    else
        browser_->setSource(url);
    // An empty topic also resets the scroll position to the top, whether or not the page was
    // loaded again.
    if (topic.isEmpty())
        browser_->verticalScrollBar()->setValue(0);
}

bool Tfrm_help::Find(const QString &text, bool backward) {
    // An empty search finds nothing and leaves the message and colour as they were.
    if (text.isEmpty())
        return false;
    const QTextDocument::FindFlags flags =
        backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    // The browser searches from its current cursor and selection, so repeating the search moves on
    // to the next hit.
    bool hit = browser_->find(text, flags);
    // e.g. a forward search past the last hit moves the cursor to Start and selects the first hit
    // on the page; a second miss means the text is not on this page at all.
    if (!hit) { // go round: from the other end of the page
        QTextCursor c = browser_->textCursor();
        c.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
        browser_->setTextCursor(c);
        hit = browser_->find(text, flags);
    }
    // On a miss the label names the text and the field turns red; a hit clears both.
    found_->setText(hit ? QString() : QStringLiteral("找不到“%1”").arg(text));
    find_->setStyleSheet(hit ? QString() : QStringLiteral("background: #ffd0d0"));
    return hit;
}

void Tfrm_help::UpdateTitle() {
    // Uses the page's title; before a page is loaded, or on a page without one, the program's name
    // alone.
    const QString title = browser_->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Pressel 帮助")
                                   : QStringLiteral("Pressel 帮助 - %1").arg(title));
}

} // namespace pressel
