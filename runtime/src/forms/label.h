// A label: its caption set and drawn on an em-high line, in a shorter form where it does not fit.
#pragma once

#include <QLabel>
#include <QRect>
#include <QString>

#include <memory>

#include "clicktracker.h"
#include "host.h"
#include "../text/line.h"
#include "forms/layout.h"

namespace forms::detail {

/// A QLabel, so that its text and accessible text are always the caption, whose text is set
/// and drawn by LabelText on an em-high line.
class LabelWidget final : public QLabel, public Object {
public:
    LabelWidget(Host& host, const Control& c, QWidget* parent);
    void setCaption(const QString& text);
    const LabelText& line() const { return *line_; }
    /// What the label draws: its caption, or where that is too wide for its region, the
    /// caption with its time or date in a shorter form (text() and the accessible name keep
    /// the caption).
    const QString& shownText() const { return shown_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QPoint lineOrigin() const;
    int room();
    int chooseForm(const QString& text);
    void setLine(const QString& text);
    void relayout(bool repaintAll);

    Host& host_;
    bool autoSize_;
    QRect stored_;          // where the layout puts it
    int regionRight_ = -1;  // an AutoSize label's region ends before it; found at the first caption
    int drop_ = 0;          // the line is set this far down, so that tall glyphs of other faces keep inside
    int form_ = -1;         // of its time or date text (captionForm); -1 until a caption holds one
    std::unique_ptr<LabelText> line_;
    QString shown_;
    ClickTracker tracker_;
};

}  // namespace forms::detail
