// The form's window: its back colour and picture, the marks drawn on it, clicks on it.
#pragma once

#include <QPixmap>
#include <QWidget>

#include "clicktracker.h"
#include "host.h"
#include "marks.h"
#include "forms/layout.h"

namespace forms::detail {

class FormWidget final : public QWidget, public Object {
public:
    FormWidget(Host& host, const FormProps& props);

    void (*load)() = nullptr;

    float outerWidthTwips() const;
    float outerHeightTwips() const;
    void draw(const DrawCall& call);
    /// Where the plain part of the form that holds r ends on r's rows, in pixels from the left:
    /// the form's width, or where its picture first differs from the back colour.
    int plainRight(const QRect& r) const;
    /// Ends a handler's drawing: one painter for all its marks, one repaint of what they cover.
    void flushMarks();

protected:
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void takeBackground();

    Host& host_;
    QPixmap picture_;
    MarksLayer marks_;
    bool resized_ = false;  // the next exposure is the resize's own
    ClickTracker tracker_;
};

}  // namespace forms::detail
