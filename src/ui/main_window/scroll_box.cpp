/*
 * Reports the scroll area's size hint as its content's hint plus the frame on both sides, with no
 * cap.
 */
#include "ui/main_window/scroll_box.h"

QSize TScrollBox::sizeHint() const
{
    const int frame = 2 * frameWidth();
    const QSize content = widget() ? widget()->sizeHint().expandedTo(QSize(0, 0)) : QSize(0, 0);
    return content + QSize(frame, frame);
}
