// The designer's action table: every command with its caption, key, group and handler,
// and the one place that decides which of them can run.
#include "kpclasses/KPObject.h"
#include "kpdesigner/DesignerActionTable.h"
#include "kpdesigner/TfmKPDesigner.h"

#include <QAction>
#include <QActionGroup>

namespace pressel {

using D = TfmKPDesigner;

const std::vector<TfmKPDesigner::ActionRow> &TfmKPDesigner::ActionTable() {
    // Needs: naAlways runs; Design needs the design surface; naWindow needs a window that this
    // program does not have yet. Tags: 1 toggle, 2 exclusive choice, 5 default object.
    static const std::vector<ActionRow> rows = {
        // File
        {"faNew", "新建", "Ctrl+N", acFile, 0, false, naAlways, [](D *d) { d->FileNew(); }},
        {"faOpen", "打开", "Ctrl+O", acFile, 0, false, naAlways, [](D *d) { d->FileOpen(); }},
        {"faSave", "保存", "Ctrl+S", acFile, 0, false, naAlways, [](D *d) { d->FileSave(); }},
        {"faSaveAs", "另存为", "", acFile, 0, false, naAlways, [](D *d) { d->FileSaveAs(); }},
        {"faClearHistory", "清除历史", "", acFile, 0, false, naAlways,
         [](D *d) { d->FileClearHistory(); }},
        {"faInput", "录入", "", acFile, 0, false, naAlways, [](D *d) { d->FileInput(); }},
        {"faBatchPrint", "批打印", "", acFile, 0, false, naAlways,
         [](D *d) { d->FileBatchPrint(); }},
        {"faPrint", "打印", "Ctrl+P", acFile, 0, false, naAlways, [](D *d) { d->FilePrint(); }},
        {"faPrintDesign", "打印设计", "", acFile, 0, true, naAlways,
         [](D *d) { d->FilePrintDesign(); }},
        {"faPreview", "预览", "Ctrl+W", acFile, 0, false, naAlways, [](D *d) { d->FilePreview(); }},
        {"faPageSet", "页面设置", "", acFile, 0, false, naAlways, [](D *d) { d->FilePageSet(); }},
        {"faPrinterSetup", "设置打印机", "", acFile, 0, false, naAlways,
         [](D *d) { d->FilePrinterSetup(); }},
        {"faCalibrate", "打印机校准", "", acFile, 0, false, naAlways,
         [](D *d) { d->FileCalibrate(); }},
        {"faExit", "退出", "Ctrl+Q", acFile, 0, false, naAlways, [](D *d) { d->FileExit(); }},
        // Edit
        // ---- undo and redo: rows to port into the new action table -------------------
        // Their captions name the step ("撤销 移动"); Ctrl+Y also redoes (CreateActions).
        {"eaUndo", "撤销", "Ctrl+Z", acEdit, 0, false, naDesign, [](D *d) { d->EditUndo(); }},
        {"eaRedo", "重做", "Ctrl+Shift+Z", acEdit, 0, false, naDesign, [](D *d) { d->EditRedo(); }},
        // ---- end of undo and redo ------------------------------------------------------
        {"eaCut", "剪切", "Ctrl+X", acEdit, 0, false, naDesign, [](D *d) { d->EditCut(); }},
        {"eaCopy", "复制", "Ctrl+C", acEdit, 0, false, naDesign, [](D *d) { d->EditCopy(); }},
        {"eaPaste", "粘贴", "Ctrl+V", acEdit, 0, false, naDesign, [](D *d) { d->EditPaste(); }},
        {"eaDelete", "删除", "Del", acEdit, 0, false, naDesign, [](D *d) { d->EditDelete(); }},
        {"eaUndelete", "取消删除", "", acEdit, 0, false, naDesign, [](D *d) { d->EditUndelete(); }},
        {"eaFind", "查找", "Ctrl+F", acEdit, 0, false, naDesign, [](D *d) { d->EditFind(); }},
        {"eaCopyPage", "整页复制", "", acEdit, 0, false, naAlways, [](D *d) { d->EditCopyPage(); }},
        {"eaCopyForm", "报表复制", "", acEdit, 0, false, naAlways, [](D *d) { d->EditCopyForm(); }},
        {"eaPastePage", "粘贴页", "", acEdit, 0, false, naAlways, [](D *d) { d->EditPastePage(); }},
        {"eaPasteForm", "粘贴报表", "", acEdit, 0, false, naAlways,
         [](D *d) { d->EditPasteForm(); }},
        {"eaPasteWord", "Paste MS-Word Form", "Ctrl+M", acEdit, 0, true, naDesign,
         [](D *d) { d->EditPasteWord(); }},
        {"eaCopyLinks", "Field link table", "", acEdit, 0, true, naDesign,
         [](D *d) { d->EditCopyLinks(); }},
        {"eaPasteLinks", "Field link table", "", acEdit, 0, true, naDesign,
         [](D *d) { d->EditPasteLinks(); }},
        {"eaCopyFieldList", "Field List", "", acEdit, 0, true, naAlways,
         [](D *d) { d->EditCopyFieldList(); }},
        {"eaSelectAll", "全选", "Ctrl+A", acEdit, 0, false, naDesign,
         [](D *d) { d->EditSelectAll(); }},
        {"eaSelectAllText", "Select All Text", "", acEdit, 0, true, naDesign,
         [](D *d) { d->EditSelectAllText(); }},
        {"eaSelectAllFields", "Select All Fields", "", acEdit, 0, true, naDesign,
         [](D *d) { d->EditSelectAllFields(); }},
        {"eaSelectTag", "Select by Tag", "", acEdit, 0, true, naDesign,
         [](D *d) { d->EditSelectTag(); }},
        // View
        {"vaMainToolbar", "主工具条", "", acView, 1, false, naAlways,
         [](D *d) { d->ViewToggle(dtMainToolbar); }},
        {"vaObjectToolbar", "对象栏", "", acView, 1, false, naAlways,
         [](D *d) { d->ViewToggle(dtObjectToolbar); }},
        {"vaAlignToolbar", "排列栏", "", acView, 1, false, naAlways,
         [](D *d) { d->ViewToggle(dtAlignToolbar); }},
        {"vaStatusbar", "状态条", "", acView, 1, false, naAlways,
         [](D *d) { d->ViewToggle(dtStatusbar); }},
        {"vaButtonCaptions", "按纽说明", "", acView, 1, false, naAlways,
         [](D *d) { d->ViewToggle(dtButtonCaptions); }},
        {"vaSideToolbars", "工具条在两侧", "", acView, 1, false, naAlways,
         [](D *d) { d->ViewToggle(dtSideToolbars); }},
        {"vaBottomTabs", "页标签在底部", "", acView, 1, false, naAlways,
         [](D *d) { d->ViewToggle(dtBottomTabs); }},
        {"vaCentered", "居中", "", acView, 1, false, naAlways,
         [](D *d) { d->ViewToggle(dtCentered); }},
        {"vaRulers", "尺子", "", acView, 1, false, naAlways, [](D *d) { d->ViewToggle(dtRulers); }},
        {"vaMargins", "页边", "", acView, 1, false, naAlways,
         [](D *d) { d->ViewToggle(dtMargins); }},
        {"vaForm", "F&orm", "", acView, 1, true, naAlways, [](D *d) { d->ViewToggle(dtForm); }},
        {"vaFields", "&Fields", "", acView, 1, true, naAlways,
         [](D *d) { d->ViewToggle(dtFields); }},
        {"vaBackgrounds", "背景", "", acView, 1, false, naAlways,
         [](D *d) { d->ViewToggle(dtBackgrounds); }},
        // Whether print, preview and batch runs carry the page backgrounds (the scan of the
        // pre-printed form): on by default, for a sheet on plain paper.
        {"vaPrintBackground", "打印背景", "", acView, 1, false, naAlways,
         [](D *d) { d->ViewToggle(dtPrintBackground); }},
        {"vaInches", "坐标用英寸", "", acView, 2, false, naAlways,
         [](D *d) { d->ViewUnits(kpInches); }},
        {"vaCM", "坐标用厘米", "", acView, 2, false, naAlways,
         [](D *d) { d->ViewUnits(kpCentimeters); }},
        {"vaPixels", "坐标用象素", "", acView, 2, false, naAlways,
         [](D *d) { d->ViewUnits(kpPixels); }},
        {"vaChangePPI", "&Change Pixels Per Inch", "", acView, 0, true, naAlways,
         [](D *d) { d->ViewChangePPI(); }},
        {"vaRefresh", "刷新(&R)", "F5", acView, 0, false, naAlways, [](D *d) { d->ViewRefresh(); }},
        {"vaProperties", "属性(&P)", "F11", acView, 0, false, naAlways,
         [](D *d) { d->ViewProperties(); }},
        {"vaPageProp", "页属性", "F9", acView, 0, false, naDesign, [](D *d) { d->ViewPageProp(); }},
        {"vaFormProp", "报表属性", "F10", acView, 0, false, naDesign,
         [](D *d) { d->ViewFormProp(); }},
        // Zoom
        {"zaPW", "适应宽度", "F7", acZoom, 2, false, naAlways, [](D *d) { d->ZoomTo(dzPW); }},
        {"zaPH", "适应高度", "F8", acZoom, 2, false, naAlways, [](D *d) { d->ZoomTo(dzPH); }},
        {"za200", "&200%", "", acZoom, 2, false, naAlways, [](D *d) { d->ZoomTo(dz200); }},
        {"za150", "15&0%", "", acZoom, 2, false, naAlways, [](D *d) { d->ZoomTo(dz150); }},
        {"za100", "&100%", "F6", acZoom, 2, false, naAlways, [](D *d) { d->ZoomTo(dz100); }},
        {"za75", "&75%", "", acZoom, 2, false, naAlways, [](D *d) { d->ZoomTo(dz75); }},
        {"za50", "&50%", "", acZoom, 2, false, naAlways, [](D *d) { d->ZoomTo(dz50); }},
        // Add
        {"adaCancelAdd", "取消添加(&C)", "", acAdd, 0, false, naDesign,
         [](D *d) { d->CancelAdd(); }},
        {"adaAddText", "文本", "", acAdd, 0, false, naDesign,
         [](D *d) { d->AddObject(&TKPText::StaticClass()); }},
        {"adaAddBar", "条形码", "", acAdd, 0, false, naDesign,
         [](D *d) { d->AddObject(&TKPBarCode::StaticClass()); }},
        {"adaAddPage", "页", "", acAdd, 0, false, naAlways, [](D *d) { d->AddPage(); }},
        {"adaAddLine", "直线", "", acAdd, 0, false, naDesign,
         [](D *d) { d->AddObject(&TKPLine::StaticClass()); }},
        {"adaAddFrame", "方框", "", acAdd, 0, false, naDesign,
         [](D *d) { d->AddObject(&TKPFrame::StaticClass()); }},
        {"adaAddLogo", "图片", "", acAdd, 0, false, naDesign,
         [](D *d) { d->AddObject(&TKPLogo::StaticClass()); }},
        {"adaAddButton", "按钮", "", acAdd, 0, false, naDesign,
         [](D *d) { d->AddObject(&TKPButton::StaticClass()); }},
        {"adaAddField", "字段", "", acAdd, 0, false, naDesign,
         [](D *d) { d->AddObject(&TKPField::StaticClass()); }},
        // Align
        {"aaLeftEdges", "左对齐", "", acAlign, 0, false, naDesign,
         [](D *d) { d->AlignSelection(&TKPDesignerLogic::AlignLeftEdges); }},
        {"aaRightEdges", "右对齐", "", acAlign, 0, false, naDesign,
         [](D *d) { d->AlignSelection(&TKPDesignerLogic::AlignRightEdges); }},
        {"aaTopEdges", "顶对齐", "", acAlign, 0, false, naDesign,
         [](D *d) { d->AlignSelection(&TKPDesignerLogic::AlignTopEdges); }},
        {"aaBottomEdges", "底对齐", "", acAlign, 0, false, naDesign,
         [](D *d) { d->AlignSelection(&TKPDesignerLogic::AlignBottomEdges); }},
        {"aaSpaceHoriz", "水平方向等间距", "", acAlign, 0, false, naDesign,
         [](D *d) { d->AlignSelection(&TKPDesignerLogic::SpaceHorizontally); }},
        {"aaSpaceVert", "垂直方向等间距", "", acAlign, 0, false, naDesign,
         [](D *d) { d->AlignSelection(&TKPDesignerLogic::SpaceVertically); }},
        {"aaSnapGrid", "对齐网格", "Ctrl+G", acAlign, 0, false, naDesign,
         [](D *d) { d->AlignSelection(&TKPDesignerLogic::SnapToGrid); }},
        // Ctrl+F belongs to Find, which comes first in the menus.
        {"aaBringFront", "放到前面", "", acAlign, 0, false, naDesign,
         [](D *d) { d->AlignSelection(&TKPDesignerLogic::BringToFront); }},
        {"aaSendBack", "放到后面", "Ctrl+B", acAlign, 0, false, naDesign,
         [](D *d) { d->AlignSelection(&TKPDesignerLogic::SendToBack); }},
        {"aaAlignPage", "到页首", "", acAlign, 0, false, naDesign,
         [](D *d) { d->AlignSelection(&TKPDesignerLogic::FillPage); }},
        {"aaCenterHoriz", "水平中央", "", acAlign, 0, false, naDesign,
         [](D *d) { d->AlignSelection(&TKPDesignerLogic::CenterHorizontally); }},
        {"aaCenterVert", "垂直中央", "", acAlign, 0, false, naDesign,
         [](D *d) { d->AlignSelection(&TKPDesignerLogic::CenterVertically); }},
        // Tools
        {"taScale", "改变选中尺寸", "", acTools, 0, false, naDesign, [](D *d) { d->ToolsScale(); }},
        {"taInvert", "反向选定", "", acTools, 0, false, naDesign, [](D *d) { d->ToolsInvert(); }},
        {"taOptimize", "优化报表", "", acTools, 0, false, naDesign,
         [](D *d) { d->ToolsOptimize(); }},
        {"taClearFields", "Clear Field Data", "", acTools, 0, true, naAlways,
         [](D *d) { d->ToolsClearFields(); }},
        {"taResetStorage", "Reset Field Storage", "", acTools, 0, true, naAlways,
         [](D *d) { d->ToolsResetStorage(); }},
        {"taSavePermDefaults", "Save Permanent Defaults", "", acTools, 0, true, naAlways,
         [](D *d) { d->ToolsSavePermDefaults(); }},
        {"taDefaultLine", "Default Line", "", acTools, 5, true, naDesign,
         [](D *d) { d->ToolsDefaultObject(TKPDefaultLine::StaticClass()); }},
        {"taDefaultFrame", "Default Frame", "", acTools, 5, true, naDesign,
         [](D *d) { d->ToolsDefaultObject(TKPDefaultFrame::StaticClass()); }},
        {"taDefaultLogo", "Default Logo", "", acTools, 5, true, naDesign,
         [](D *d) { d->ToolsDefaultObject(TKPDefaultLogo::StaticClass()); }},
        {"taDefaultButton", "Default Button", "", acTools, 5, true, naDesign,
         [](D *d) { d->ToolsDefaultObject(TKPDefaultButton::StaticClass()); }},
        {"taDefaultText", "Default Text", "", acTools, 5, true, naDesign,
         [](D *d) { d->ToolsDefaultObject(TKPDefaultText::StaticClass()); }},
        {"taDefaultField", "Default Field", "", acTools, 5, true, naDesign,
         [](D *d) { d->ToolsDefaultObject(TKPDefaultField::StaticClass()); }},
        {"taTabOrder", "Field Tab &Order", "Ctrl+T", acTools, 0, true, naDesign,
         [](D *d) { d->ToolsTabOrder(); }},
        {"taLinkEditor", "Field &Link Editor", "Ctrl+L", acTools, 0, true, naAlways,
         [](D *d) { d->ToolsLinkEditor(); }},
        // Keys
        {"kaCtrlLeft", "", "Ctrl+Left", acKeys, 0, true, naDesign, [](D *d) { d->KeyMove(-1, 0); }},
        {"kaCtrlRight", "", "Ctrl+Right", acKeys, 0, true, naDesign,
         [](D *d) { d->KeyMove(1, 0); }},
        {"kaCtrlUp", "", "Ctrl+Up", acKeys, 0, true, naDesign, [](D *d) { d->KeyMove(0, -1); }},
        {"kaCtrlDown", "", "Ctrl+Down", acKeys, 0, true, naDesign, [](D *d) { d->KeyMove(0, 1); }},
        {"kaShiftCtrlLeft", "", "Shift+Ctrl+Left", acKeys, 0, true, naDesign,
         [](D *d) { d->KeyMove(-8, 0); }},
        {"kaShiftCtrlRight", "", "Shift+Ctrl+Right", acKeys, 0, true, naDesign,
         [](D *d) { d->KeyMove(8, 0); }},
        {"kaShiftCtrlUp", "", "Shift+Ctrl+Up", acKeys, 0, true, naDesign,
         [](D *d) { d->KeyMove(0, -8); }},
        {"kaShiftCtrlDown", "", "Shift+Ctrl+Down", acKeys, 0, true, naDesign,
         [](D *d) { d->KeyMove(0, 8); }},
        {"kaShiftUp", "", "Shift+Up", acKeys, 0, true, naDesign, [](D *d) { d->KeyResize(0, -1); }},
        {"kaShiftDown", "", "Shift+Down", acKeys, 0, true, naDesign,
         [](D *d) { d->KeyResize(0, 1); }},
        {"kaShiftLeft", "", "", acKeys, 0, true, naDesign, [](D *d) { d->KeyResize(-1, 0); }},
        {"kaShiftRight", "", "", acKeys, 0, true, naDesign, [](D *d) { d->KeyResize(1, 0); }},
        {"kaLeft", "", "Left", acKeys, 0, true, naDesign, [](D *d) { d->KeySelectPrevious(); }},
        {"kaUp", "", "Up", acKeys, 0, true, naDesign, [](D *d) { d->KeySelectPrevious(); }},
        {"kaRight", "", "Right", acKeys, 0, true, naDesign, [](D *d) { d->KeySelectNext(); }},
        {"kaDown", "", "Down", acKeys, 0, true, naDesign, [](D *d) { d->KeySelectNext(); }},
        {"kaToggle", "", "F12", acKeys, 0, true, naAlways, [](D *d) { d->KeyToggle(); }},
        {"kaEnter", "", "Return", acKeys, 0, true, naAlways, [](D *d) { d->KeyEnter(); }},
        {"kaAdd", "", "F3", acKeys, 0, true, naAlways, [](D *d) { d->KeyAdd(); }},
        {"kaEscape", "", "Esc", acKeys, 0, true, naDesign, [](D *d) { d->KeyEscape(); }},
        // Help
        {"haHelpContents", "内容", "F1", acHelp, 0, false, naAlways,
         [](D *d) { d->HelpContents(); }},
        {"haHomePage", "主页", "", acHelp, 0, false, naAlways, [](D *d) { d->HelpHomePage(); }},
        {"haAboutPressel", "关于Pressel", "", acHelp, 0, false, naAlways,
         [](D *d) { d->HelpAboutPressel(); }},
        {"haAbout", "关于", "", acHelp, 0, true, naAlways, [](D *d) { d->HelpAbout(); }},
    };
    return rows;
}

void TfmKPDesigner::CreateActions() {
    zoomGroup_ = new QActionGroup(this);
    unitGroup_ = new QActionGroup(this);
    for (const ActionRow &row : ActionTable()) {
        auto *a = new QAction(QString::fromUtf8(row.Caption), this);
        a->setObjectName(QString::fromLatin1(row.Name));
        if (row.Key[0])
            a->setShortcut(QKeySequence(QString::fromLatin1(row.Key)));
        a->setShortcutContext(Qt::WindowShortcut);
        a->setData(row.Tag);
        if (row.Tag == 1) {
            a->setCheckable(true);
            a->setChecked(true);
        } else if (row.Tag == 2) {
            a->setCheckable(true);
            (row.Category == acZoom ? zoomGroup_ : unitGroup_)->addAction(a);
        }
        // Every action is part of the window so that its key works without a menu entry.
        addAction(a);
        const ActionRow *r = &row;
        connect(a, &QAction::triggered, this, [this, r] { RunAction(*r); });
        actions_[a->objectName()] = a;
    }
    Action("za100")->setChecked(true);
    Action("vaInches")->setChecked(true);
    // ---- undo and redo ----
    Action("eaRedo")->setShortcuts(
        {QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y"))});
    // ---- end of undo and redo ----
}

namespace {
// The keys the properties window gets while it is in use.
bool IsDesignerKey(std::string_view name) {
    for (std::string_view k :
         {"kaEscape", "kaEnter", "kaLeft", "kaRight", "kaUp", "kaDown", "eaCut", "eaCopy",
          "eaPaste", "eaDelete", "eaUndelete", "eaSelectAll", "eaUndo", "eaRedo"})
        if (k == name)
            return true;
    return false;
}
} // namespace

void TfmKPDesigner::UpdateActions() {
    for (const ActionRow &row : ActionTable()) {
        QAction *a = actions_[QString::fromLatin1(row.Name)];
        bool enabled = row.Needs != naWindow && row.Handler;
        if (row.Name == std::string_view("faSave") || row.Name == std::string_view("faSaveAs") ||
            row.Name == std::string_view("faPrint") || row.Name == std::string_view("faPageSet"))
            enabled = enabled && engine_->Form() && engine_->PageCount() > 0;
        // A deletion comes back once; then there is nothing to undelete.
        if (row.Name == std::string_view("eaUndelete"))
            enabled = enabled && design_ && design_->Designer().CanUndelete();
        a->setEnabled(enabled && (designerKeys_ || !IsDesignerKey(row.Name)));
    }
    // ---- undo and redo: greyed when there is no step, named after the step ----
    if (history_) {
        QAction *undo = Action("eaUndo"), *redo = Action("eaRedo");
        undo->setEnabled(undo->isEnabled() && history_->CanUndo());
        redo->setEnabled(redo->isEnabled() && history_->CanRedo());
        undo->setText(history_->CanUndo()
                          ? QStringLiteral("撤销 ") + QString::fromStdString(history_->UndoName())
                          : QStringLiteral("撤销"));
        redo->setText(history_->CanRedo()
                          ? QStringLiteral("重做 ") + QString::fromStdString(history_->RedoName())
                          : QStringLiteral("重做"));
    }
    // ---- end of undo and redo ----
}

} // namespace pressel
