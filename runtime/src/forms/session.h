// A running form: builds the window and its controls from the layout, binds handles and
// handlers, and delivers events one at a time.
#pragma once

#include <QPointer>
#include <QRegion>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host.h"
#include "forms/forms.h"

class QWidget;

namespace forms::detail {

class FormWidget;
class TimerObject;
struct FontHooks;

struct SessionOptions {
    bool testMode = false;  ///< End and errors are recorded, not acted on: the process goes on.
    bool runTimers = true;  ///< Timers tick on their own; tests that deliver ticks themselves turn it off.
    std::function<void(const DrawCall&)> onDraw;
};

class Session final : public Host {
public:
    /// Builds the form; a layout or binding fault raises RuntimeError.
    Session(const Program& program, SessionOptions options = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    static Session* current();

    /// Runs Load, shows the window, sets the first focus and starts the enabled timers.
    void start();

    /// Runs one handler; an end or an error inside it is dealt with here.
    void deliver(void (*handler)()) override;
    /// Repaints part of a control: inside a handler at its end, together with the rest of what
    /// it changed; otherwise as an update.
    void repaint(QWidget* w, const QRect& r) override;
    void drawn(const DrawCall& call) override;
    const Layout& layout() const override { return program_.layout; }

    FormWidget* form() const { return form_.get(); }
    QWidget* widget(std::string_view name) const;
    TimerObject* timer(std::string_view name) const;

    bool ended() const override { return ended_; }
    int exitCode() const { return exitCode_; }
    const std::string& error() const { return error_; }

    /// Ends the session with a status: the window goes away and no further event is delivered.
    void end(int status);
    /// Reports an error and ends the session with status 1.
    void fail(const std::string& message);
    /// The window is gone (destroyed by another client): one line on stderr, status 1, and
    /// nothing more asked of the window.
    void lose(const std::string& message);

    /// The window is wholly covered by others (true) or can be seen again (false).
    void setObscured(bool obscured);

    /// How the text room reports: through the platform's stderr writer and resource check.
    static const FontHooks& fontHooks();

private:
    struct Named {
        std::string name;
        Object* object;
        std::optional<Kind> kind;  // empty for the form
        QWidget* widget;
    };
    void build();
    void bindHandlers();
    void bindHandles();
    void setFocusOrder();
    const Named* find(std::string_view name) const;

    const Program& program_;
    SessionOptions options_;
    std::unique_ptr<FormWidget> form_;
    std::vector<std::unique_ptr<TimerObject>> timers_;
    std::vector<Named> objects_;
    std::vector<QWidget*> focusOrder_;
    bool delivering_ = false;
    struct Pending {
        QPointer<QWidget> widget;
        QRegion region;
    };
    std::vector<Pending> pending_;  // what the running handler changed
    bool ended_ = false;
    bool obscured_ = false;
    int exitCode_ = 0;
    std::string error_;
};

}  // namespace forms::detail
