#pragma once

// The Shrink Several Pictures window in Qt: the controls of its table, each
// event handed to its presenter. Pictures dropped onto it are added.

#include <QDialog>
#include <string>
#include <vector>

#include "core/windows/several/several_presenter.h"
#include "frontends/qt/windows/common/built_controls.h"

class QTreeWidget;

namespace pixcinch {

struct Platform;
struct Thresholds;

class SeveralWindow : public QDialog {
    Q_OBJECT
public:
    SeveralWindow(Platform& platform, const Thresholds& thresholds,
                  const std::vector<std::string>& pictures, QWidget* parent = nullptr);

    const SeveralPresenter& presenter() const { return m_presenter; }

public slots:
    // Escape and the close box: a Shrink All under way stops first.
    void reject() override;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class View final : public ControlsView<SeveralView> {
    public:
        View(BuiltControls& controls, QDialog* dialog);
        void SetRowCount(std::string_view list, int count) override;
        void SetRow(std::string_view list, int index, const ListRow& row) override;
        std::vector<int> SelectedRows(std::string_view list) const override;
        int SliderValue() const override;
        void SetSliderValue(int value) override;
        void SetProgress(std::string_view bar, int done, int total) override;
        void SetVisible(std::string_view control, bool visible) override;
        bool IsChosen(std::string_view option) const override;
        void SetChosen(std::string_view option, bool chosen) override;
        void SetWarning(std::string_view label, bool warning) override;

    private:
        QTreeWidget* List(std::string_view name) const;
    };

    void ConnectEvents();

    BuiltControls m_controls;
    View m_view;
    SeveralPresenter m_presenter;
};

}  // namespace pixcinch
