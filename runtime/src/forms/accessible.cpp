// A form as assistive technology reads it: a frame named by its caption whose controls come in
// reading order, not in stacking order. Each control keeps Qt's own interface, so a label's text
// is the widget's text.
#include "accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "form.h"

namespace forms::detail {
namespace {

// Two controls share a line when their tops differ by less than half the shorter one's height: a
// caption beside its text box does, a label lying on a larger panel label does not.
bool sameLine(const QRect& a, const QRect& b) {
    return 2 * std::abs(a.top() - b.top()) < std::min(a.height(), b.height());
}

class FormAccessible final : public QAccessibleWidget {
public:
    // Qt's Window role is what the accessibility bus calls a frame.
    explicit FormAccessible(QWidget* form) : QAccessibleWidget(form, QAccessible::Window) {}

    int childCount() const override { return int(controls().size()); }

    QAccessibleInterface* child(int index) const override {
        const std::vector<QWidget*> c = controls();
        if (index < 0 || index >= int(c.size())) return nullptr;
        return QAccessible::queryAccessibleInterface(c[std::size_t(index)]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        const std::vector<QWidget*> c = controls();
        const auto it = std::find(c.begin(), c.end(), child->object());
        return it == c.end() ? -1 : int(it - c.begin());
    }

private:
    // Top to bottom, then left to right within a line. Sizes change (AutoSize), so the order is
    // worked out on every question; a form has a handful of controls.
    std::vector<QWidget*> controls() const {
        std::vector<QWidget*> rest;
        for (QObject* o : widget()->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w && !w->isWindow()) rest.push_back(w);
        }
        std::stable_sort(rest.begin(), rest.end(), [](const QWidget* a, const QWidget* b) {
            return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
        });
        std::vector<QWidget*> out;
        out.reserve(rest.size());
        while (!rest.empty()) {
            const QRect head = rest.front()->geometry();
            // The head always opens its line, even when it has no height.
            const auto lineEnd = std::stable_partition(rest.begin() + 1, rest.end(),
                                                       [&](const QWidget* w) { return sameLine(head, w->geometry()); });
            std::stable_sort(rest.begin(), lineEnd, [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
            out.insert(out.end(), rest.begin(), lineEnd);
            rest.erase(rest.begin(), lineEnd);
        }
        return out;
    }
};

QAccessibleInterface* formInterface(const QString&, QObject* object) {
    // Forms carry no meta-object of their own, so the class name says only "QWidget".
    if (auto* form = dynamic_cast<FormWidget*>(object)) return new FormAccessible(form);
    return nullptr;
}

}  // namespace

void installAccessibility() {
    static const bool installed = (QAccessible::installFactory(formInterface), true);
    (void)installed;
}

}  // namespace forms::detail
