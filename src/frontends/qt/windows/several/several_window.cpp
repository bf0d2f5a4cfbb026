/*
 * Shows a list of pictures with thumbnails and measurements and hands what the user does to a
 * presenter, which answers through View. View fills the rows and caches a thumbnail for each. The
 * layout rests on m_laidOut and m_laidOutSize, recorded once the labels have grown: Arrange
 * derives positions from them at each resize, and RefitLabel enlarges them when a label's new text
 * needs more width. Construction therefore records the layout before it installs the event
 * filters, and loads the pictures last.
 */
#include "frontends/qt/windows/several/several_window.h"

#include <QDir>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QStyle>
#include <QThread>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <map>

#include "core/platform/platform.h"
#include "core/rules/thresholds.h"
#include "core/windows/several/list_cell_tip.h"
#include "core/windows/stretch_layout.h"
#include "frontends/qt/qt_text.h"
#include "frontends/qt/windows/common/layout.h"
#include "frontends/qt/windows/common/preview_box.h"
#include "frontends/qt/windows/common/twips.h"

namespace pixcinch {
namespace {

// A small filled circle for a cell, in the indicator's colour; none when unset.
QIcon CircleIcon(IndicatorColor color) {
    // Each colour's icon is drawn once and then shared by all cells. The 11-pixel circle starts at
    // 0.5, so its 1-pixel pen covers exactly 0 to 12 and is not cut at the pixmap's edge.
    static std::map<IndicatorColor, QIcon> icons;
    const std::optional<Rgb> fill = FillColor(color);
    if (!fill)
        return QIcon();
    QIcon& icon = icons[color];
    if (icon.isNull()) {
        QPixmap pixmap(12, 12);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(QColor(fill->red, fill->green, fill->blue));
        painter.drawEllipse(QRectF(0.5, 0.5, 11, 11));
        icon = QIcon(pixmap);
    }
    return icon;
}

// The side of a row's thumbnail, in the layout's pixels.
constexpr int kThumbnailSide = 48;

// Every heading and number whole, the longer texts cut where the list has
// no room for them, the first column given whatever is left.
void FitColumns(QTreeWidget* tree) {
    // Asks the item delegate for the width of each cell, with a style option filled in by hand as
    // no view is painting here. The widest number and the widest text of a column are kept apart,
    // because only texts may be cut.
    QHeaderView* header = tree->header();
    std::vector<ColumnNeed> needs(std::size_t(tree->columnCount()));
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.font = tree->font();
    option.widget = tree;
    const int icon = tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
    option.decorationSize = tree->iconSize().isValid() ? tree->iconSize() : QSize(icon, icon);
    QAbstractItemModel* model = tree->model();
    for (int column = 0; column < tree->columnCount(); ++column) {
        ColumnNeed& need = needs[std::size_t(column)];
        need.heading = header->sectionSizeHint(column);
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, column);
            const int width = tree->itemDelegate()->sizeHint(option, index).width();
            int& widest = ReadsAsNumber(U(index.data().toString())) ? need.numbers : need.texts;
            widest = std::max(widest, width);
        }
    }
    // The qualifier is needed: an unqualified call would find only the tree version it stands in.
    const std::vector<int> widths = pixcinch::FitColumns(needs, tree->viewport()->width());
    for (int column = 0; column < int(widths.size()); ++column)
        header->resizeSection(column, widths[std::size_t(column)]);
}

}  // namespace

SeveralWindow::View::View(BuiltControls& controls, SeveralWindow* window)
    : ControlsView(controls, DialogCloser(window)), m_window(window) {}

void SeveralWindow::View::SetText(std::string_view control, const std::string& text) {
    ControlsView::SetText(control, text);
    m_window->RefitLabel(control);
}

QTreeWidget* SeveralWindow::View::List(std::string_view name) const {
    return m_controls.get<QTreeWidget>(name);
}

// Rows are dropped or added at the end, and those that stay keep their old contents until SetRow
// refills them. takeTopLevelItem hands the item to the caller, hence the delete.
void SeveralWindow::View::SetRowCount(std::string_view list, int count) {
    QTreeWidget* tree = List(list);
    while (tree->topLevelItemCount() > count)
        delete tree->takeTopLevelItem(tree->topLevelItemCount() - 1);
    while (tree->topLevelItemCount() < count)
        tree->addTopLevelItem(new QTreeWidgetItem());
    m_thumbnails.resize(std::size_t(count));
}

// Every row keeps the thumbnail's room, so rows do not jump as they come.
void SeveralWindow::View::SetThumbnail(QTreeWidgetItem* item, int index, const ListRow& row) {
    if (index >= int(m_thumbnails.size()))
        m_thumbnails.resize(std::size_t(index) + 1);
    Thumbnail& shown = m_thumbnails[std::size_t(index)];
    // Pictures are compared by pointer, not by pixels. A new entry for a row without a picture
    // already matches, so the isNull test is what gets its transparent canvas drawn.
    if (shown.picture != row.picture || shown.pixmap.isNull()) {
        shown.picture = row.picture;
        shown.pixmap =
            ThumbnailPixmap(shown.picture.get(), item->treeWidget()->devicePixelRatioF());
    }
    item->setData(0, Qt::DecorationRole, shown.pixmap);
}

// One picture pixel covers one device pixel, so a picture larger than RowPictureRoom is cut at the
// edges. With a ratio of 2 the canvas is 96 by 96 device pixels, and a 96 by 64 picture takes 48
// by 32 layout pixels, drawn at (0, 8).
QPixmap SeveralWindow::View::ThumbnailPixmap(const RgbPicture* picture, qreal ratio) {
    QPixmap canvas(QSize(kThumbnailSide, kThumbnailSide) * ratio);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    if (picture) {
        const QImage image = ImageOf(*picture);
        if (!image.isNull()) {
            QPainter painter(&canvas);
            const QSizeF size = QSizeF(image.size()) / ratio;
            painter.drawImage(QRectF(QPointF((kThumbnailSide - size.width()) / 2,
                                             (kThumbnailSide - size.height()) / 2),
                                     size),
                              image);
        }
    }
    return canvas;
}

RowsInView SeveralWindow::View::VisibleRows(std::string_view list) const {
    QTreeWidget* tree = List(list);
    const int count = tree->topLevelItemCount();
    if (count == 0)
        return {};
    // An invalid index at the bottom means the rows end above the viewport's lower edge, so the
    // last row stands in. With row 4 at the top and row 9 at the bottom the result is {4, 6}.
    const QModelIndex top = tree->indexAt(QPoint(0, 0));
    const QModelIndex bottom = tree->indexAt(QPoint(0, tree->viewport()->height() - 1));
    const int first = top.isValid() ? top.row() : 0;
    const int last = bottom.isValid() ? bottom.row() : count - 1;
    return {first, std::max(0, last - first + 1)};
}

DevicePixels SeveralWindow::View::RowPictureRoom(std::string_view list) const {
    const int side = int(kThumbnailSide * List(list)->devicePixelRatioF());
    return {side, side};
}

void SeveralWindow::View::SetRow(std::string_view list, int index, const ListRow& row) {
    QTreeWidget* tree = List(list);
    QTreeWidgetItem* item = tree->topLevelItem(index);
    if (!item)
        return;
    const QColor grey = tree->palette().color(QPalette::Disabled, QPalette::Text);
    const QColor normal = tree->palette().color(QPalette::Active, QPalette::Text);
    for (int column = 0; column < tree->columnCount(); ++column) {
        // Columns beyond the row's cells get an empty cell, which clears what an earlier picture
        // left there.
        const MeasureCell cell =
            column < int(row.cells.size()) ? row.cells[std::size_t(column)] : MeasureCell{};
        item->setText(column, Q(cell.text));
        item->setIcon(column, CircleIcon(cell.color));
        // For the tool tip and screen readers.
        const QString why = Q(ListCellTip(cell, row));
        item->setToolTip(column, PlainToolTip(why));
        item->setData(column, Qt::AccessibleDescriptionRole, why);
        item->setForeground(column, row.greyed ? grey : normal);
        // Numbers to the right; the last column, why a picture is left out, is words.
        if (column > 0 && column + 1 < tree->columnCount())
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
    // This must follow the loop: setIcon and SetThumbnail both write column 0's decoration, and
    // the thumbnail has to win.
    SetThumbnail(item, index, row);
    FitColumns(tree);
}

std::vector<int> SeveralWindow::View::SelectedRows(std::string_view list) const {
    QTreeWidget* tree = List(list);
    std::vector<int> rows;
    for (QTreeWidgetItem* item : tree->selectedItems())
        rows.push_back(tree->indexOfTopLevelItem(item));
    return rows;
}

int SeveralWindow::View::SliderValue() const {
    return m_controls.get<QSlider>("sldPercent")->value();
}

// setValue emits valueChanged when the value differs, so the presenter's SliderChanged runs before
// this returns.
void SeveralWindow::View::SetSliderValue(int value) {
    m_controls.get<QSlider>("sldPercent")->setValue(value);
}

void SeveralWindow::View::SetProgress(std::string_view bar, int done, int total) {
    auto* progress = m_controls.get<QProgressBar>(bar);
    // Qt shows a range of 0 to 0 as a busy bar, so the maximum is 1 even when there is nothing to
    // do.
    progress->setRange(0, std::max(total, 1));
    progress->setValue(done);
}

void SeveralWindow::View::SetVisible(std::string_view control, bool visible) {
    if (QWidget* target = m_controls.widget(control))
        target->setVisible(visible);
}

bool SeveralWindow::View::IsChosen(std::string_view option) const {
    return m_controls.get<QRadioButton>(option)->isChecked();
}

// Qt does not uncheck the chosen button of an exclusive group, so passing false has no effect on
// it; choosing another one does.
void SeveralWindow::View::SetChosen(std::string_view option, bool chosen) {
    m_controls.get<QRadioButton>(option)->setChecked(chosen);
}

void SeveralWindow::View::SetWarning(std::string_view label, bool warning) {
    auto* text = m_controls.get<QLabel>(label);
    QPalette palette = text->palette();
    // The ordinary colour comes from the parent because the label's own palette may still hold the
    // warning red.
    palette.setColor(QPalette::WindowText,
                     warning ? QColor(0xb0, 0x00, 0x20)
                             : text->parentWidget()->palette().color(QPalette::WindowText));
    text->setPalette(palette);
}

// Members are initialised in declaration order, so m_client and m_menuBar must be declared before
// m_controls, which is built from both.
SeveralWindow::SeveralWindow(Platform& platform, const Thresholds& thresholds,
                             const std::vector<std::string>& pictures, QWidget* parent)
    : QDialog(parent),
      m_client(new QWidget),
      m_menuBar(new QMenuBar(this)),
      m_controls(SeveralWindowDesign(), this, m_client, m_menuBar),
      m_view(m_controls, this),
      m_presenter(m_view, platform, thresholds, std::max(1, QThread::idealThreadCount())) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Smaller than its controls need, even with the list at its least, the
    // window scrolls.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The client widget follows the scroll area's size down to its own minimum; those resizes are
    // what make eventFilter call Arrange. setWidget also takes ownership of m_client, which was
    // created without a parent.
    scroll->setWidgetResizable(true);
    scroll->setWidget(m_client);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setMenuBar(m_menuBar);
    layout->addWidget(scroll);
    setAcceptDrops(true);
    // Enter in the limit box finds the size rather than pressing a button.
    for (const ControlDesign& row : SeveralWindowDesign().controls)
        if (row.kind == ControlKind::Button)
            m_controls.get<QPushButton>(row.name)->setAutoDefault(false);
    ConnectEvents();
    m_controls.GrowLabels();
    KeepLaidOut();
    m_client->installEventFilter(this);
    m_controls.get<QTreeWidget>("lstPictures")->viewport()->installEventFilter(this);
    SizeToScreen();
    m_presenter.Load(pictures);
}

void SeveralWindow::KeepLaidOut() {
    for (const ControlDesign& row : SeveralWindowDesign().controls)
        if (QWidget* control = m_controls.widget(row.name);
            control && control->parent() == m_client)
            m_laidOut.emplace(std::string(row.name), control->geometry());
    SizeLaidOut();
}

// Takes the designed size or what the controls use, whichever is larger. QRect::right() is the
// last pixel inside, hence the + 1 and - 1: at a width of 600 with a margin of 8, a growing box
// reaches pixel 591 and leaves 592 to 599 free. Boxes are never narrowed, so RefitLabel can call
// this again.
void SeveralWindow::SizeLaidOut() {
    const WindowDesign& design = SeveralWindowDesign();
    QRect used;
    for (const auto& [name, box] : m_laidOut)
        used |= box;
    // The designed outer size assumed the thin borders of its day.
    const int margin = Px(design.marginTwips);
    m_laidOutSize = QSize(std::max(Px(design.outer.width - 120), used.right() + 1 + margin),
                          std::max(Px(design.outer.height - 510), used.bottom() + 1 + margin));
    // What widens with the list reaches the margin, however far a caption
    // that grew pushed it.
    for (const ControlDesign& row : design.controls)
        if (const auto found = m_laidOut.find(row.name);
            found != m_laidOut.end() && FollowOf(design, row).growX)
            found->second.setRight(
                std::max(found->second.right(), m_laidOutSize.width() - margin - 1));
    const TwipsSize least = LeastStretch(design);
    m_client->setMinimumSize(m_laidOutSize + QSize(Px(least.width), Px(least.height)));
}

// Widens the layout when a single-line label no longer fits; a shorter text later does not narrow
// it again. The shown label lacks more, while its recorded box must gain grow. Recorded at 100,
// shown stretched to 120 and needing 150, more is 30 and grow is 50.
void SeveralWindow::RefitLabel(std::string_view name) {
    auto* label = m_controls.get<QLabel>(name);
    const auto found = m_laidOut.find(name);
    if (!label || label->wordWrap() || found == m_laidOut.end() || label->text().isEmpty())
        return;
    const int more = label->sizeHint().width() - label->width();
    if (more <= 0)
        return;
    // Laid out for the longer text, what was laid out right of it moves
    // along, and the window widens by what the label lacks now.
    QRect& box = found->second;
    const int grow = std::max(more, label->sizeHint().width() - box.width());
    // Every control that starts right of the label moves, at whatever height it stands. The
    // label's box is widened only afterwards, as the test needs its old right edge.
    for (auto& [other, laid] : m_laidOut)
        if (laid.left() > box.right())
            laid.translate(grow, 0);
    box.setWidth(box.width() + grow);
    SizeLaidOut();
    const QScreen* screen = this->screen();
    const int room = screen ? screen->availableGeometry().width() : width() + more;
    // The window grows up to the screen's width but never shrinks here: at 900 wide and lacking
    // 50, a room of 920 gives 920, while a room of 880 leaves 900.
    resize(std::max(width(), std::min(width() + more, room)), height());
    // Called directly because the boxes have changed even if the window's size has not, and then
    // no resize event would come.
    Arrange();
}

// Weighs three sizes: wanted, the laid-out size with the menu; least, the smallest that needs no
// scrolling; and room, what the screen can hold. The minimum is held to the room too, so a small
// screen does not get a window larger than itself.
void SeveralWindow::SizeToScreen() {
    const int menu = m_menuBar->sizeHint().height();
    QSize wanted = m_laidOutSize + QSize(0, menu);
    const QSize least = m_client->minimumSize() + QSize(0, menu);
    const QScreen* screen =
        parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        resize(wanted);
        return;
    }
    // Title bar and borders, as far as the style knows them.
    const int border = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const QSize room = screen->availableGeometry().size() -
                       QSize(border, border + style()->pixelMetric(QStyle::PM_TitleBarHeight));
    // Too low even with the list at its least, the controls scroll up and
    // down: the window is made wider by the scroll bar where there is room.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;
    if (least.height() > room.height())
        wanted.rwidth() += bar;
    if (least.width() > room.width())
        wanted.rheight() += bar;
    setMinimumSize(least.boundedTo(room));
    resize(wanted.boundedTo(room));
}

// Starts from the recorded boxes each time, not from the current geometry, so repeated resizes do
// not add up. With 100 by 40 pixels extra, a 300 by 200 box growing both ways becomes 400 by 240,
// and one with only moveY shifts down 40. Negative extras shrink and move back by the same sums.
void SeveralWindow::Arrange() {
    const WindowDesign& design = SeveralWindowDesign();
    const QSize extra = m_client->size() - m_laidOutSize;
    for (const ControlDesign& row : design.controls) {
        const auto found = m_laidOut.find(row.name);
        if (found == m_laidOut.end())
            continue;
        const Follow follow = FollowOf(design, row);
        QRect box = found->second;
        box.translate(follow.moveX ? extra.width() : 0, follow.moveY ? extra.height() : 0);
        box.setWidth(box.width() + (follow.growX ? extra.width() : 0));
        box.setHeight(box.height() + (follow.growY ? extra.height() : 0));
        m_controls.widget(row.name)->setGeometry(box);
    }
}

// Arrange can resize the list, whose viewport then gets a resize event of its own; that one refits
// the columns and tells the presenter that other rows may be in view. Events are only observed
// here and still reach their widgets.
bool SeveralWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == m_client)
            Arrange();
        else if (auto* tree = m_controls.get<QTreeWidget>("lstPictures");
                 watched == tree->viewport()) {
            FitColumns(tree);
            m_presenter.RowsScrolled();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SeveralWindow::ConnectEvents() {
    const auto button = [this](const char* name) { return m_controls.get<QPushButton>(name); };
    connect(button("cmdAdd"), &QPushButton::clicked, this, [this] { m_presenter.AddClicked(); });
    connect(button("cmdRemove"), &QPushButton::clicked, this,
            [this] { m_presenter.RemoveClicked(); });
    connect(button("cmdShrinkAll"), &QPushButton::clicked, this,
            [this] { m_presenter.ShrinkAllClicked(); });
    connect(button("cmdSendAll"), &QPushButton::clicked, this,
            [this] { m_presenter.SendAllClicked(); });
    connect(button("cmdCancel"), &QPushButton::clicked, this,
            [this] { m_presenter.CancelClicked(); });
    connect(button("cmdClose"), &QPushButton::clicked, this,
            [this] { m_presenter.CloseClicked(); });
    // A text box with the focus keeps Ctrl+C and Ctrl+V for its text.
    connect(m_controls.action("mnuEditCopy"), &QAction::triggered, this,
            [this] { m_presenter.CopyClicked(); });
    connect(m_controls.action("mnuEditPaste"), &QAction::triggered, this,
            [this] { m_presenter.PasteClicked(); });
    connect(m_controls.get<QSlider>("sldPercent"), &QSlider::valueChanged, this,
            [this](int value) { m_presenter.SliderChanged(value); });
    connect(m_controls.get<QLineEdit>("txtLimit"), &QLineEdit::textEdited, this,
            [this] { m_presenter.LimitEdited(); });
    connect(m_controls.get<QLineEdit>("txtSide"), &QLineEdit::textEdited, this,
            [this] { m_presenter.SideEdited(); });
    for (const char* option : {"optSide", "optPercent"})
        connect(m_controls.get<QRadioButton>(option), &QRadioButton::clicked, this,
                [this] { m_presenter.SizeByChosen(); });
    connect(m_controls.get<QTreeWidget>("lstPictures")->verticalScrollBar(),
            &QScrollBar::valueChanged, this, [this] { m_presenter.RowsScrolled(); });
    // Delete in the list is the Remove button.
    auto* remove = new QShortcut(QKeySequence::Delete, m_controls.widget("lstPictures"));
    // Active only while the list itself has the focus, so Delete in a text box still deletes text.
    remove->setContext(Qt::WidgetShortcut);
    // button is captured by value, as the local lambda is gone when the shortcut fires. The
    // shortcut does not follow the state of cmdRemove, so that is tested here.
    connect(remove, &QShortcut::activated, this, [this, button] {
        if (button("cmdRemove")->isEnabled())
            m_presenter.RemoveClicked();
    });
}

// Escape and the title bar's close button arrive here too. QDialog::reject is not called, so
// closing is left to the presenter, as it is for cmdClose.
void SeveralWindow::reject() {
    m_presenter.CloseClicked();
}

void SeveralWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void SeveralWindow::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    // URLs that are not local files are passed over, so Add may receive an empty list.
    std::vector<std::string> pictures;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            pictures.push_back(U(QDir::toNativeSeparators(url.toLocalFile())));
    m_presenter.Add(pictures);
}

}  // namespace pixcinch
