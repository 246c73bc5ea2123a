#include "ui/platform/application_look.h"

#include "ui/platform/windows10_look.h"

#include <QApplication>
#include <QFont>

// The built-in Windows looks do not exist here: the toolkit's own standard
// look stands in with the Windows 10 look's measures, the same whatever
// desktop theme is installed.
void ApplyApplicationLook()
{
    QApplication::setStyle(new TWindows10Look);
    QApplication::setPalette(LightPalette());
    // The entries' lines that a device cannot make arbitrarily long (the
    // widest mask and MAC, ports, states, address) must fit the 291-pixel text
    // column at the designed sizes. The desktop's usual sans-serif (DejaVu
    // Sans, 332 pixels for the widest mask and MAC line) and even Arial's
    // metrics (Liberation Sans, 300) are too wide for that; Carlito, a
    // humanist sans-serif with the metrics of Calibri, of the same Windows
    // font generation as the design's Segoe UI, draws it 259 pixels wide.
    // The package depends on its font package, fonts-crosextra-carlito.
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Carlito")});
    QApplication::setFont(font);
}

// At the title's size hinting changes nothing one can see, and FreeType's
// hinter analyses every glyph first: unhinted, the title's glyphs cost a
// good part less of the window's start-up.
QFont::HintingPreference TitleHinting()
{
    return QFont::PreferNoHinting;
}
