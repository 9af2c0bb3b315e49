// Test harness: runs a program's real form under the offscreen platform with a settable
// clock, a beep recorder, a seeded generator and a record of the drawing calls.
#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "forms/forms.h"
#include "runtime/src/forms/session.h"
#include "runtime/src/values/seams.h"

namespace forms::testing {

using detail::DrawCall;

class SettableClock final : public detail::ClockSource {
public:
    DateTime now() override { return value; }
    /// Moves the clock on by whole seconds, across midnight and month ends.
    void advance(int seconds);
    DateTime value;
};

class BeepRecorder final : public detail::Bell {
public:
    void ring() override { ++count; }
    int count = 0;
};

/// Text as a reader sees it: every kind of space as a plain one. Locale data differ between Qt
/// releases in which space stands before a day period ("9:05:07 AM", later with U+202F).
inline QString asSeen(QString text) {
    for (QChar& ch : text)
        if (ch.category() == QChar::Separator_Space) ch = u' ';
    return text;
}

class Harness {
public:
    /// Builds the form, runs Load and shows the window (unless startForm is false). Timers tick
    /// only when the test delivers a tick, unless runTimers lets them run on their own. The
    /// program is kept by value: a test may pass a temporary, and the session refers to it to the
    /// end.
    explicit Harness(Program program, DateTime start = {{2029, 8, 5}, {9, 0, 0}}, std::uint32_t seed = 1,
                     bool startForm = true, bool runTimers = false);
    ~Harness();

    void start();
    detail::Session& session() { return *session_; }
    QWidget* window() const;
    QWidget* widget(const char* name) const;  ///< Null when the layout has no such visible control.
    template <typename T>
    T* as(const char* name) const {
        return qobject_cast<T*>(widget(name));
    }

    /// Delivers one tick of the named timer now (without waiting for it to fall due).
    void tick(const char* timer);
    /// Moves the clock one second on, then delivers one tick.
    void tickSecond(const char* timer);
    /// A real mouse click at a point of the form's client area, delivered to whatever lies there.
    void clickAt(QPoint p);
    /// A real click in the middle of the named control.
    void click(const char* name);

    bool ended() const { return session_->ended(); }
    int exitCode() const { return session_->exitCode(); }
    const std::string& error() const { return session_->error(); }

    SettableClock clock;
    BeepRecorder beeps;
    std::vector<DrawCall> draws;

private:
    Program program_;  // before session_, which refers to it
    std::unique_ptr<detail::Session> session_;
    detail::ClockSource* savedClock_;
    detail::Bell* savedBell_;
};

}  // namespace forms::testing
