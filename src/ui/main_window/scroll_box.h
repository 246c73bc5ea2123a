#pragma once

#include <QScrollArea>

// A scroll area whose size hint is its content's, and its frame's. Qt's
// own hint also caps the content's at a multiple of the font's height:
// measuring that font would load a font engine that the window otherwise
// does not use while it starts, and the window is given its size, so the
// cap decides nothing.
class TScrollBox : public QScrollArea {
    Q_OBJECT
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override;
};
