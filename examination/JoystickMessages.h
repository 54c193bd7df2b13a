// Reads the joystick button's messages out of what the instrument sends on its own: "J" when the button is
// pressed and "K" when it is released, each one character scrambled into two bytes.
#pragma once

#include <QByteArray>
#include <QStringList>

// Takes every whole "J" or "K" message out of the bytes received so far, in order, and leaves in `pending`
// at most one byte: the start of a message whose second byte has not arrived yet. Bytes that do not begin a
// message (line noise, an unknown message) are dropped one at a time, so the next message is still found.
QStringList TakeJoystickMessages(QByteArray& pending);
