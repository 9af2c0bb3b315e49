// A running form: building, binding, event delivery, end and errors.
#include "session.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

#include "accessible.h"
#include "button.h"
#include "form.h"
#include "handles.h"
#include "label.h"
#include "textbox.h"
#include "timer.h"
#include "../platform/bell.h"
#include "../platform/errorbox.h"
#include "../platform/resources.h"
#include "../platform/stderr.h"
#include "../platform/x11.h"
#include "../text/fonts.h"
#include "../values/errors.h"

namespace forms {
namespace detail {
namespace {

Session* g_current = nullptr;

const char* kindName(std::optional<Kind> k) {
    if (!k) return "form";
    switch (*k) {
        case Kind::Label: return "label";
        case Kind::CommandButton: return "command button";
        case Kind::TextBox: return "text box";
        case Kind::Timer: return "timer";
    }
    return "control";
}

bool overlapsVertically(const Control& a, const Control& b) {
    return a.top < b.top + b.height && b.top < a.top + a.height;
}

}  // namespace

Session* Session::current() { return g_current; }

const FontHooks& Session::fontHooks() {
    static const FontHooks hooks{writeLine, exhaustedResource};
    return hooks;
}

Session::Session(const Program& program, SessionOptions options) : program_(program), options_(std::move(options)) {
    if (g_current) throw RuntimeError{"a form is already running"};
    installFonts();
    installAccessibility();
    g_current = this;
    try {
        build();
        bindHandlers();
        bindHandles();
        setFocusOrder();
    } catch (...) {
        for (Handle* h : handleRegistry()) h->bind(nullptr);
        g_current = nullptr;
        throw;
    }
    warnMissingFaces(program_.name, program_.layout.controls, fontHooks());
}

Session::~Session() {
    for (Handle* h : handleRegistry()) h->bind(nullptr);
    g_current = nullptr;
}

void Session::build() {
    const FormProps& props = program_.layout.form;
    form_ = std::make_unique<FormWidget>(*this, props);
    objects_.push_back({props.name, form_.get(), std::nullopt, form_.get()});

    struct Focusable {
        int tabIndex;
        std::size_t order;
        QWidget* widget;
    };
    std::vector<Focusable> focusables;
    std::vector<QWidget*> stack;
    for (const Control& c : program_.layout.controls) {
        if (find(c.name)) throw RuntimeError{std::string("the layout names ") + c.name + " twice"};
        QWidget* w = nullptr;
        Object* o = nullptr;
        switch (c.kind) {
            case Kind::Label: {
                auto* l = new LabelWidget(*this, c, form_.get());
                w = l, o = l;
                break;
            }
            case Kind::CommandButton: {
                auto* b = new ButtonWidget(*this, c, form_.get());
                w = b, o = b;
                break;
            }
            case Kind::TextBox: {
                auto* t = new TextBoxWidget(*this, c, form_.get());
                w = t, o = t;
                // A text box is named after the caption beside it, on its left.
                const Control* best = nullptr;
                for (const Control& l : program_.layout.controls)
                    if (l.kind == Kind::Label && l.left + l.width <= c.left && overlapsVertically(l, c) &&
                        (!best || l.left + l.width > best->left + best->width))
                        best = &l;
                if (best) t->setAccessibleName(QString::fromUtf8(best->caption));
                break;
            }
            case Kind::Timer:
                timers_.push_back(std::make_unique<TimerObject>(*this, c));
                o = timers_.back().get();
                break;
        }
        objects_.push_back({c.name, o, c.kind, w});
        if (w) stack.push_back(w);
        if (c.kind == Kind::CommandButton || c.kind == Kind::TextBox)
            focusables.push_back({c.tabIndex < 0 ? INT32_MAX : c.tabIndex, focusables.size(), w});
    }
    // The first control listed lies in front.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) (*it)->raise();

    std::stable_sort(focusables.begin(), focusables.end(),
                     [](const Focusable& a, const Focusable& b) { return a.tabIndex < b.tabIndex; });
    for (const Focusable& f : focusables) focusOrder_.push_back(f.widget);
}

void Session::bindHandlers() {
    for (const Binding& b : program_.handlers) {
        const Named* n = find(b.object);
        const std::string what = std::string(b.object);
        if (!n) throw RuntimeError{"a handler is bound to " + what + ", which the layout does not have"};
        if (!b.handler) throw RuntimeError{"a binding of " + what + " has no handler"};
        void (**slot)() = nullptr;
        switch (b.event) {
            case Event::Load:
                if (!n->kind) slot = &form_->load;
                break;
            case Event::Click:
                if (!n->kind || n->kind == Kind::Label || n->kind == Kind::CommandButton) slot = &n->object->onClick;
                break;
            case Event::Timer:
                if (n->kind == Kind::Timer) slot = &static_cast<TimerObject*>(n->object)->tick;
                break;
        }
        if (!slot) throw RuntimeError{"the " + std::string(kindName(n->kind)) + " " + what + " has no such event"};
        if (*slot) throw RuntimeError{"an event of " + what + " is bound twice"};
        *slot = b.handler;
    }
}

void Session::bindHandles() {
    for (Handle* h : handleRegistry()) {
        const Named* n = find(h->name());
        if (!n) throw RuntimeError{std::string("the layout has no object named ") + h->name()};
        if (n->kind != h->kind())
            throw RuntimeError{std::string(h->name()) + " is a " + kindName(n->kind) + ", not a " +
                               kindName(h->kind())};
        h->bind(n->object);
    }
}

void Session::setFocusOrder() {
    for (std::size_t i = 1; i < focusOrder_.size(); ++i) QWidget::setTabOrder(focusOrder_[i - 1], focusOrder_[i]);
}

const Session::Named* Session::find(std::string_view name) const {
    for (const Named& n : objects_)
        if (n.name == name) return &n;
    return nullptr;
}

QWidget* Session::widget(std::string_view name) const {
    const Named* n = find(name);
    return n ? n->widget : nullptr;
}

TimerObject* Session::timer(std::string_view name) const {
    const Named* n = find(name);
    return n && n->kind == Kind::Timer ? static_cast<TimerObject*>(n->object) : nullptr;
}

void Session::start() {
    if (form_->load) deliver(form_->load);
    if (ended_) return;
    if (!options_.testMode)
        prepareNativeWindow(form_.get(), program_.layout.form,
                            {[](const std::string& why) {
                                 if (Session* s = Session::current()) s->lose(why);
                             },
                             [](bool obscured) {
                                 if (Session* s = Session::current()) s->setObscured(obscured);
                             }});
    form_->show();
    // A window manager may not hand the keyboard to a new window by itself (openbox passes over
    // skip-taskbar windows); a program just started asks for it.
    form_->activateWindow();
    if (!focusOrder_.empty()) focusOrder_.front()->setFocus(Qt::OtherFocusReason);
    if (options_.runTimers)
        for (auto& t : timers_) t->arm();
}

void Session::deliver(void (*handler)()) {
    if (ended_ || delivering_) return;  // one handler at a time, on this one thread
    delivering_ = true;
    {
        // A bell the handler rings waits for the flush below, which sends it with the repaint.
        const BellHold bell;
        try {
            handler();
        } catch (const EndRequest&) {
            end(0);
        } catch (const RuntimeError& e) {
            fail(e.message);
        } catch (const std::bad_alloc&) {
            fail("out of memory");
        } catch (const std::exception& e) {
            fail(e.what());
        }
        form_->flushMarks();
    }
    delivering_ = false;
    // Painted now rather than posted for later: no second wake-up of the event loop, and one
    // flush to the window system carries the tick's bell and its pixels. Each control is marked
    // itself (a parent marked would not repaint an opaque child); the last one repaints them all.
    // Buys wake-ups and CPU per tick (wake-ups per second, CPU per 60 s in `./dev bench`).
    const std::vector<Pending> pending = std::exchange(pending_, {});
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (!pending[i].widget) continue;
        if (i + 1 < pending.size())
            pending[i].widget->update(pending[i].region);
        else
            pending[i].widget->repaint(pending[i].region);
    }
    flushWindowSystem();
}

void Session::drawn(const DrawCall& call) {
    if (options_.onDraw) options_.onDraw(call);
}

void Session::repaint(QWidget* w, const QRect& r) {
    if (r.isEmpty()) return;
    if (!delivering_ || !form_->isVisible()) {
        w->update(r);
        return;
    }
    for (Pending& p : pending_)
        if (p.widget == w) {
            p.region += r;
            return;
        }
    pending_.push_back({w, r});
}

void Session::setObscured(bool obscured) {
    if (obscured == obscured_ || ended_) return;
    obscured_ = obscured;
    // Under other windows nothing painted could be seen: every repaint is dropped until the
    // window can be seen again, and then the whole of it is painted once as it stands. Buys CPU
    // while covered (the covered phase of `./dev bench`).
    form_->setUpdatesEnabled(!obscured);
}

void Session::end(int status) {
    if (ended_) return;
    ended_ = true;
    exitCode_ = status;
    form_->hide();
    if (!error_.empty()) reportError(program_.name, error_, !options_.testMode);
    if (!options_.testMode) QCoreApplication::exit(status);
}

void Session::fail(const std::string& message) {
    if (ended_) return;
    error_ = message.empty() ? std::string("unknown error") : message;
    end(1);
}

void Session::lose(const std::string& message) {
    if (ended_) return;
    ended_ = true;
    exitCode_ = 1;
    reportError(program_.name, message, false);
    if (!options_.testMode) QCoreApplication::exit(1);
}

}  // namespace detail

void endProgram() {
    if (!detail::Session::current()) std::exit(0);
    throw detail::EndRequest{};
}

void raiseError(std::string message) { throw detail::RuntimeError{std::move(message)}; }

}  // namespace forms
