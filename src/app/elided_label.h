#pragma once
// A label of the status bar: its text on one line, cut with "…" where the room is short (the whole
// text in its tooltip), asking for no more room than a given width. However long a job's
// progress, an account name or the chain's step gets, the status bar never pushes the window
// wider than the screen. text() is always the whole text.

#include <QLabel>

namespace dropship {

class ElidedLabel : public QLabel {
    Q_OBJECT
  public:
    // widestPreferred: the most room it asks for (it takes more only where the layout gives it).
    ElidedLabel(const QString& objectName, int widestPreferred, QWidget* parent = nullptr);

    // A short text that must not be cut (a count, a time) is kept whole; the others give way.
    void keepWhole() { m_keepWhole = true; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Whether the text is shown cut at the label's present width.
    bool isCut() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    int m_widestPreferred;
    bool m_keepWhole = false;
};

} // namespace dropship
