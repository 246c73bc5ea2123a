#include "ui/platform/application_look.h"

#include "ui/platform/look_choice.h"
#include "ui/platform/windows10_look.h"

#include <QApplication>
#include <QOperatingSystemVersion>

// Qt carries no Windows 8 or 7 artwork of its own: the native style draws
// those, with its own measures; the Windows 10 look is Fusion's flat drawing
// with that look's measures (TWindows10Look).
void ApplyApplicationLook()
{
    const QOperatingSystemVersion version = QOperatingSystemVersion::current();
    const TLook look = LookForWindowsVersion(version.majorVersion(), version.minorVersion());
    if (look == TLook::Windows10)
        QApplication::setStyle(new TWindows10Look);
    else
        QApplication::setStyle(QStringLiteral("windowsvista"));
    QApplication::setPalette(LightPalette());
}

// Any other preference takes a font to another engine than the rest of the
// window's text (DirectWrite instead of GDI).
QFont::HintingPreference TitleHinting()
{
    return QFont::PreferDefaultHinting;
}
