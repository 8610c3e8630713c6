/*
 * Stores both layout codes on the control itself; a repeated call replaces them.
 */
#include "ui/window/anchoring.h"

#include <QWidget>

namespace remit {

void declareAnchoring(QWidget *control, int lockPos, int lockSize)
{
    control->setProperty("lock_pos", lockPos);
    control->setProperty("lock_size", lockSize);
}

} // namespace remit
