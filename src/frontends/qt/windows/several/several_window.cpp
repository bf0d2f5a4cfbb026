#include "frontends/qt/windows/several/several_window.h"

#include <QDir>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QThread>
#include <QTreeWidget>
#include <QUrl>
#include <map>

#include "core/platform/platform.h"
#include "core/rules/thresholds.h"
#include "frontends/qt/qt_text.h"
#include "frontends/qt/windows/common/layout.h"

namespace pixcinch {
namespace {

// A small filled circle for a cell, in the indicator's colour; none when unset.
QIcon CircleIcon(IndicatorColor color) {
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

}  // namespace

SeveralWindow::View::View(BuiltControls& controls, QDialog* dialog)
    : ControlsView(controls, DialogCloser(dialog)) {}

QTreeWidget* SeveralWindow::View::List(std::string_view name) const {
    return m_controls.get<QTreeWidget>(name);
}

void SeveralWindow::View::SetRowCount(std::string_view list, int count) {
    QTreeWidget* tree = List(list);
    while (tree->topLevelItemCount() > count)
        delete tree->takeTopLevelItem(tree->topLevelItemCount() - 1);
    while (tree->topLevelItemCount() < count)
        tree->addTopLevelItem(new QTreeWidgetItem());
}

void SeveralWindow::View::SetRow(std::string_view list, int index, const ListRow& row) {
    QTreeWidget* tree = List(list);
    QTreeWidgetItem* item = tree->topLevelItem(index);
    if (!item)
        return;
    const QColor grey = tree->palette().color(QPalette::Disabled, QPalette::Text);
    const QColor normal = tree->palette().color(QPalette::Active, QPalette::Text);
    for (int column = 0; column < tree->columnCount(); ++column) {
        const MeasureCell cell =
            column < int(row.cells.size()) ? row.cells[std::size_t(column)] : MeasureCell{};
        item->setText(column, Q(cell.text));
        item->setIcon(column, CircleIcon(cell.color));
        // The circle's colour in words, for the tool tip and screen readers.
        const QString why =
            cell.color == IndicatorColor::Unset
                ? Q(row.toolTip)
                : Q(ColorName(cell.color) + (cell.why.empty() ? "" : ", " + cell.why));
        item->setToolTip(column, PlainToolTip(why));
        item->setData(column, Qt::AccessibleDescriptionRole, why);
        item->setForeground(column, row.greyed ? grey : normal);
        if (column > 0)
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
    // A long reason shows whole in the tool tip; the columns fit the texts.
    for (int column = 0; column < tree->columnCount(); ++column)
        tree->resizeColumnToContents(column);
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

void SeveralWindow::View::SetSliderValue(int value) {
    m_controls.get<QSlider>("sldPercent")->setValue(value);
}

void SeveralWindow::View::SetProgress(std::string_view bar, int done, int total) {
    auto* progress = m_controls.get<QProgressBar>(bar);
    progress->setRange(0, std::max(total, 1));
    progress->setValue(done);
}

void SeveralWindow::View::SetVisible(std::string_view control, bool visible) {
    if (QWidget* target = m_controls.widget(control))
        target->setVisible(visible);
}

std::string SeveralWindow::View::FormatCount(std::int64_t count) const {
    return U(QLocale().toString(qint64(count)));
}

std::string SeveralWindow::View::DecimalSeparator() const {
    return U(QLocale().decimalPoint());
}

SeveralWindow::SeveralWindow(Platform& platform, const Thresholds& thresholds,
                             const std::vector<std::string>& pictures, QWidget* parent)
    : QDialog(parent),
      m_controls(SeveralWindowDesign(), this, this),
      m_view(m_controls, this),
      m_presenter(m_view, platform, thresholds, std::max(1, QThread::idealThreadCount())) {
    layout::MakeFixedDialog(this);
    setAcceptDrops(true);
    // Enter in the limit box finds the size rather than pressing a button.
    for (const ControlDesign& row : SeveralWindowDesign().controls)
        if (row.kind == ControlKind::Button)
            m_controls.get<QPushButton>(row.name)->setAutoDefault(false);
    ConnectEvents();
    m_controls.GrowLabels();
    const WindowDesign& design = SeveralWindowDesign();
    layout::SizeClientArea(this, QSize(design.outer.width, design.outer.height),
                           design.marginTwips);
    m_presenter.Load(pictures);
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
    connect(m_controls.get<QSlider>("sldPercent"), &QSlider::valueChanged, this,
            [this](int value) { m_presenter.SliderChanged(value); });
    connect(m_controls.get<QLineEdit>("txtLimit"), &QLineEdit::textEdited, this,
            [this] { m_presenter.LimitEdited(); });
}

void SeveralWindow::reject() {
    m_presenter.CloseClicked();
}

void SeveralWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void SeveralWindow::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    std::vector<std::string> pictures;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            pictures.push_back(U(QDir::toNativeSeparators(url.toLocalFile())));
    m_presenter.Add(pictures);
}

}  // namespace pixcinch
