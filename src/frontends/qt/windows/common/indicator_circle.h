#pragma once

#include <QWidget>

#include "core/rules/indicator.h"

namespace pixcinch {

// A filled circle whose colour tells how a measurement stands against its
// thresholds. The state is also its accessible name and tooltip.
class IndicatorCircle : public QWidget {
    Q_OBJECT
public:
    explicit IndicatorCircle(const QString& measure, QWidget* parent = nullptr);

    IndicatorColor color() const { return m_color; }
    QColor fillColor() const;
    // `why` explains the colour, e.g. "above 640 and up to 800".
    void SetColor(IndicatorColor color, const QString& why = QString());

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_measure;
    IndicatorColor m_color = IndicatorColor::Unset;
};

}  // namespace pixcinch
