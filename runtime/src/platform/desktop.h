// The desktop's settings, followed as they change: event sounds and the dark preference.
#pragma once

namespace forms::detail {

/// Starts following the desktop's settings on the session bus's settings portal (event sounds
/// and, on Qt 6.5 and later, the dark preference), and with eventSounds on X11 its XSETTINGS too;
/// asks without waiting but for the X server's one round trip.
void watchDesktopSettings(bool eventSounds);
/// False where the desktop says event sounds are off (watched from the first call on).
bool desktopEventSoundsOn();

}  // namespace forms::detail
