/*
 * Builds two stacked arrow buttons with no margins. They repeat while held and never take focus,
 * so typing stays in the buddy box. Each click reads the box afresh rather than trusting
 * position_, then clamps, steps and writes the new value back.
 */
#include "ui/UpDownSpinner.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "common/Numbers.h"

namespace tolvane {

UpDownSpinner::UpDownSpinner(QLineEdit* buddy, int step, int minimum, int maximum, int initial,
                             QWidget* parent)
    : QWidget(parent),
      buddy_(buddy),
      step_(step),
      minimum_(minimum),
      maximum_(maximum),
      position_(initial) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    up_ = new QToolButton(this);
    up_->setObjectName("Up");
    up_->setArrowType(Qt::UpArrow);
    down_ = new QToolButton(this);
    down_->setObjectName("Down");
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up_, down_}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        b->setIconSize(QSize(6, 6));
        layout->addWidget(b);
    }
    connect(up_, &QToolButton::clicked, this, &UpDownSpinner::StepUp);
    connect(down_, &QToolButton::clicked, this, &UpDownSpinner::StepDown);
}

void UpDownSpinner::StepBy(int delta) {
    // The box may hold anything the user typed; its leading number is where the step starts.
    const double shown = ReadLeadingNumber(buddy_->text().toStdString());
    // The typed value is rounded and clamped before the step. With limits 0..100 and step 5, a box
    // showing 103.6 becomes 100, so up stays at 100 and down gives 95.
    const double from = std::clamp(std::round(shown), double(minimum_), double(maximum_));
    position_ = static_cast<int>(std::clamp(from + delta, double(minimum_), double(maximum_)));
    buddy_->setText(QString::number(position_));
}

}  // namespace tolvane
