// The picture page and the two field link pages of the property editors window.
#include "common/Prompts.h"
#include "common/DocText.h"
#include "kpeditors/LinkTreeView.h"
#include "kpeditors/QtRasterReader.h"
#include "kpeditors/TdlKPEditors.h"

#include "picture/PictureSource.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace pressel {

namespace {

// Filters are description|pattern pairs joined by '|', with several patterns of one entry joined
// by ';'.
const char *kLinkFilter = "Text Files|*.txt|Data Files|*.dat|All Files|*.*";
const char *kPictureFilter =
    "All pictures|*.bmp;*.jpg;*.jpeg;*.gif;*.ico;*.emf;*.wmf;*.png;*.tif;*.tiff|"
    "Bitmaps|*.bmp|JPEG Images|*.jpg;*.jpeg|GIF Images|*.gif|Icons|*.ico|"
    "Enhanced Metafiles|*.emf|Metafiles|*.wmf|PNG Images|*.png|TIFF Images|*.tif;*.tiff|"
    "All Files|*.*";

// The save filter and extension of a graphic's own kind.
void SaveKind(const TPicture &p, QString &filter, QString &ext) {
    // Metafiles choose between the enhanced and the older format by Enhanced(); any graphic class
    // not listed here gets the bitmap filter and the .bmp extension.
    const std::string &cls = p.GraphicClass();
    if (cls == kGraphicMetafile)
        filter = p.Enhanced() ? "Enhanced Metafiles|*.emf" : "Metafiles|*.wmf",
        ext = p.Enhanced() ? ".emf" : ".wmf";
    else if (cls == kGraphicJpeg)
        filter = "JPEG Images|*.jpg;*.jpeg", ext = ".jpg";
    else if (cls == kGraphicGif)
        filter = "GIF Images|*.gif", ext = ".gif";
    else if (cls == kGraphicIcon)
        filter = "Icons|*.ico", ext = ".ico";
    else
        filter = "Bitmaps|*.bmp", ext = ".bmp";
}

} // namespace

// ---- picture ----

QWidget *TdlKPEditors::BuildPicturePage() {
    // Builds a white framed label that shows the picture, an info line, and the Load, Save, Clear,
    // OK and Cancel buttons; AddButton already wires OK and Cancel to close the window.
    auto *page = new QWidget;
    pictureView_ = new QLabel(page);
    pictureView_->setObjectName(QStringLiteral("picturePanel"));
    pictureView_->setAlignment(Qt::AlignCenter);
    pictureView_->setFrameShape(QFrame::Box);
    pictureView_->setLineWidth(1);
    pictureView_->setAutoFillBackground(true);
    QPalette pal = pictureView_->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pictureView_->setPalette(pal);
    // A 1 x 1 minimum lets the layout shrink the label below the size of a pixmap it shows, so a
    // large picture does not hold the window open wide.
    pictureView_->setMinimumSize(1, 1);
    pictureInfo_ = new QLabel(page);
    pictureInfo_->setObjectName(QStringLiteral("pictureInfo"));
    auto *buttons = new QHBoxLayout;
    QPushButton *load = AddButton(page, "btnPictureLoad", QStringLiteral("&Load.."));
    QPushButton *save = AddButton(page, "btnPictureSave", QStringLiteral("&Save.."));
    QPushButton *clear = AddButton(page, "btnPictureClear", QStringLiteral("&Clear"));
    buttons->addWidget(load);
    buttons->addWidget(save);
    buttons->addWidget(clear);
    buttons->addStretch();
    buttons->addWidget(AddButton(page, "btnPictureOK", QStringLiteral("&OK")));
    buttons->addWidget(AddButton(page, "btnPictureCancel", QStringLiteral("&Cancel")));
    // Load and Save run inside Guard, so a thrown error becomes a message box; Clear runs
    // unguarded.
    connect(load, &QPushButton::clicked, this, [this] { Guard([this] { LoadPicture(); }); });
    connect(save, &QPushButton::clicked, this, [this] { Guard([this] { SavePicture(); }); });
    connect(clear, &QPushButton::clicked, this, [this] { ClearPicture(); });
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pictureView_, 1);
    layout->addWidget(pictureInfo_);
    layout->addLayout(buttons);
    return page;
}

void TdlKPEditors::ShowPicture() {
    const TPicture &p = picture_.Picture;
    // RenderGraphic yields nothing for a picture it does not draw; the info line then reads (None)
    // only for an empty picture and stays blank otherwise.
    auto pixels = RenderGraphic(p);
    if (!pixels) {
        pictureView_->clear();
        pictureInfo_->setText(p.Empty() ? QStringLiteral("(None)") : QString());
        return;
    }
    // This QImage wraps the bitmap's rows in place, 4 bytes per pixel, so the scaled or copied
    // image made below is what outlives pixels.
    QImage img(reinterpret_cast<const uchar *>(pixels->Scanline(0)), pixels->Width(),
               pixels->Height(), pixels->Width() * 4, QImage::Format_ARGB32);
    // Room is the label's inside less 2 pixels per side; before layout it can be tiny, so 340 x
    // 250 is used instead. A 1000 x 500 picture in 340 x 250 room is scaled to 340 x 170, keeping
    // the aspect ratio; smaller pictures are shown unscaled.
    QSize room = pictureView_->contentsRect().size() - QSize(4, 4);
    if (room.width() < 16 || room.height() < 16)
        room = QSize(340, 250);
    QImage shown = img.width() > room.width() || img.height() > room.height()
                       ? img.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       : img.copy();
    pictureView_->setPixmap(QPixmap::fromImage(shown));
    QString info = QStringLiteral("%1 x %2 px").arg(pixels->Width()).arg(pixels->Height());
    // The inch sizes divide pixels by the dpi of each axis, e.g. 600 px at 300 dpi gives 2.00 in;
    // only DpiX is printed as the dpi.
    if (picture_.HasResolution())
        info += QStringLiteral(", %1 dpi: %2 x %3 in")
                    .arg(std::lround(picture_.DpiX))
                    .arg(pixels->Width() / picture_.DpiX, 0, 'f', 2)
                    .arg(pixels->Height() / picture_.DpiY, 0, 'f', 2);
    pictureInfo_->setText(info);
}

void TdlKPEditors::SetPicture(const TPicture &picture) {
    // The whole choice is reset first, so resolution data from a file loaded earlier is not shown
    // for this picture.
    picture_ = TPictureChoice();
    picture_.Picture = picture;
    ShowPicture();
}

bool TdlKPEditors::LoadPictureFile(const QString &fileName) {
    try {
        // picture_ is assigned only after the load returns, so on any exception it keeps its old
        // value and the message names the file; QtReadRaster is the reader handed to the loader.
        picture_ = LoadPictureChoice(FileNameBytes(fileName), &QtReadRaster);
    } catch (const std::exception &e) {
        prompts_->Error(this, MessageText(e.what()) + "\n" + fileName);
        return false;
    }
    ShowPicture();
    return true;
}

void TdlKPEditors::LoadPicture() {
    QString name = prompts_->OpenFileName(this, QStringLiteral("Open Picture"),
                                          QString::fromLatin1(kPictureFilter));
    if (!name.isEmpty())
        LoadPictureFile(name);
}

void TdlKPEditors::SavePicture() {
    // Nothing to save for an empty picture; the dialog offers only the picture's own kind and the
    // stored data is written as it is.
    if (picture_.Picture.Empty())
        return;
    QString filter, ext;
    SaveKind(picture_.Picture, filter, ext);
    int index = 1;
    QString name =
        prompts_->SaveFileName(this, QStringLiteral("Save Picture"), filter, QString(), index);
    if (name.isEmpty())
        return;
    // The extension is added when the name has no dot or its last dot lies in a directory part,
    // e.g. /tmp/a.b/pic for a JPEG becomes /tmp/a.b/pic.jpg.
    if (!name.contains('.', Qt::CaseSensitive) || name.lastIndexOf('.') < name.lastIndexOf('/'))
        name += ext;
    WriteFileAtomic(FileNameBytes(name), picture_.Picture.Data());
}

void TdlKPEditors::ClearPicture() {
    picture_ = TPictureChoice();
    ShowPicture();
}

// ---- field link list ----

bool TdlKPEditors::AskTextFile(const QString &filter, TStringList &lines) {
    QString name = prompts_->OpenFileName(this, QStringLiteral("Open Text File"), filter);
    if (name.isEmpty())
        return false;
    // The file is read into a local list and moved in only afterwards, so lines, which may be
    // LinkLines itself, is untouched when reading throws inside Guard.
    TStringList read;
    read.SetText(ReadFileBytes(FileNameBytes(name)));
    lines = std::move(read);
    return true;
}

QWidget *TdlKPEditors::BuildLinkListPage() {
    auto *page = new QWidget;
    linkList_ = new QListWidget(page);
    linkList_->setObjectName(QStringLiteral("linkList"));
    // A double-click accepts the window with that entry current, as OK does.
    connect(linkList_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    QPushButton *load = AddButton(page, "btnListLoad", QStringLiteral("&Load"));
    connect(load, &QPushButton::clicked, this, [this] { Guard([this] { LoadLinkList(); }); });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(load);
    buttons->addStretch();
    buttons->addWidget(AddButton(page, "btnListOK", QStringLiteral("&OK")));
    buttons->addWidget(AddButton(page, "btnListCancel", QStringLiteral("&Cancel")));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(linkList_);
    layout->addLayout(buttons);
    return page;
}

void TdlKPEditors::ShowLinkList(const std::string &link) {
    linkList_->clear();
    for (const std::string &line : LinkLines.Lines)
        linkList_->addItem(DocText(line));
    // When several lines equal the link, only the first of them is made current.
    std::vector<int> equal = LinesEqualTo(LinkLines, link);
    if (!equal.empty())
        linkList_->setCurrentRow(equal.front());
}

bool TdlKPEditors::SelectedListLink(std::string &link) const {
    // An entry counts only when it is both current and selected; otherwise false is returned and
    // link is left as it was.
    int row = linkList_->currentRow();
    if (row < 0 || !linkList_->item(row)->isSelected())
        return false;
    link = DocString(linkList_->item(row)->text());
    return true;
}

void TdlKPEditors::LoadLinkList() {
    TStringList lines;
    if (!AskTextFile(QString::fromLatin1(kLinkFilter), lines))
        return;
    std::string current;
    // The selected entry is read before the lines are replaced, so the same text is selected again
    // in the new list if it is there.
    SelectedListLink(current);
    LinkLines = lines;
    ShowLinkList(current);
}

// ---- link tree ----

QWidget *TdlKPEditors::BuildLinkTreePage() {
    auto *page = new QWidget;
    auto *label = new QLabel(QStringLiteral("Enter Field Link..."), page);
    linkTree_ = new TLinkTreeView(page);
    linkTree_->setObjectName(QStringLiteral("linkTree"));
    linkBox_ = new QLineEdit(page);
    linkBox_->setObjectName(QStringLiteral("linkBox"));
    // Clicking a node copies its link into the box; node 0 is the root and offers none. The
    // blocker keeps the box's signals quiet while the tree sets its text.
    connect(linkTree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        int node = item->data(0, Qt::UserRole).toInt();
        if (node > 0) {
            QSignalBlocker block(linkBox_);
            linkBox_->setText(DocText(linkTree_->LinkOfNode(node)));
        }
    });
    connect(linkTree_, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    // textEdited fires only for typing, not for setText, so the tree filling the box and the box
    // selecting in the tree do not feed each other.
    connect(linkBox_, &QLineEdit::textEdited, this,
            [this](const QString &text) { linkTree_->SelectLink(DocString(text)); });
    QPushButton *load = AddButton(page, "btnTreeLoad", QStringLiteral("&Load"));
    QPushButton *search = AddButton(page, "btnTreeSearch", QStringLiteral("&Search"));
    connect(load, &QPushButton::clicked, this, [this] { Guard([this] { LoadLinkTree(); }); });
    connect(search, &QPushButton::clicked, this, [this] { SearchLinkTree(); });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(load);
    buttons->addWidget(search);
    buttons->addStretch();
    buttons->addWidget(AddButton(page, "btnTreeOK", QStringLiteral("&OK")));
    buttons->addWidget(AddButton(page, "btnTreeCancel", QStringLiteral("&Cancel")));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(linkTree_, 1);
    layout->addWidget(linkBox_);
    layout->addLayout(buttons);
    return page;
}

void TdlKPEditors::ShowLinkTree(const std::string &link) {
    linkTree_->Fill(LinkLines);
    // An empty link clears the box and selects nothing; otherwise the matching nodes are selected
    // and the box shows the link even when no node matched.
    if (link.empty()) {
        linkBox_->clear();
        return;
    }
    linkTree_->SelectLink(link);
    linkBox_->setText(DocText(link));
}

std::string TdlKPEditors::LinkBoxText() const {
    return DocString(linkBox_->text());
}

void TdlKPEditors::LoadLinkTree() {
    // LinkLines is only replaced when a file was chosen; the box text is kept, so the same link is
    // selected again in the new tree.
    if (AskTextFile(QString::fromLatin1(kLinkFilter), LinkLines))
        ShowLinkTree(LinkBoxText());
}

void TdlKPEditors::SearchLinkTree() {
    // The box follows the match only when the selected node is not the root.
    if (linkTree_->Search(*prompts_)) {
        int node = linkTree_->SelectedNode();
        if (node > 0)
            linkBox_->setText(DocText(linkTree_->LinkOfNode(node)));
    }
}

} // namespace pressel
