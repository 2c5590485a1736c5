// A centred, blue, underlined text that opens its address when clicked (the about window). The text lies at the
// view's bottom edge; a click outside it opens nothing.

#pragma once

#include <QFont>
#include <QWidget>

#include <optional>
#include <string>

class LinkText : public QWidget {
public:
    explicit LinkText(QWidget* parent = nullptr);

    void setText(const QString& text, const std::string& linkURL);
    void setText(const QString& text, const std::string& linkURL, const QFont& font);
    // Places the link rectangle for the text's size, centred.
    void finishSetup();
    const QRect& getLinkRect() const { return mLinkRect; }
    const QString& getText() const { return mText; }
    const std::string& getLinkURL() const { return mLinkURL; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString mText;
    QFont mTextFont;
    QRect mLinkRect;
    std::string mLinkURL;
};
