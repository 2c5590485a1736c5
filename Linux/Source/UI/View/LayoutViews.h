// Views that keep a minimum height while their window is resized, a text field that reports editing through
// procedures, and a path control that opens a clicked component or reports its location.

#pragma once

#include <QLineEdit>
#include <QTabWidget>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Frames given to setFrame keep the view at least its minimum high.
class QFConstrainedView : public QWidget {
public:
    explicit QFConstrainedView(QWidget* parent = nullptr) : QWidget(parent) {}

    // Spelled as stored preferences know it; -1 means no minimum.
    double mininmumHeight = -1.0;

    // At a height not above the minimum (0 or more), the minimum; origin and width as given.
    void setFrame(const QRect& frame);
    QRect frame() const { return geometry(); }
};

// Frames given to setFrame keep the tab view at least its minimum high and not below maximumY, measured up from
// the parent's bottom; its top edge, left and width never change.
class QFTabView : public QTabWidget {
public:
    explicit QFTabView(QWidget* parent = nullptr) : QTabWidget(parent) {}

    double maximumY = 0.0;
    double minimumHeight = 0.0;

    void setFrame(const QRect& frame);
    // The rule on frames measured up from the bottom: (x, y, w, h) with y the bottom edge.
    static void sConstrain(double& y, double& height, double minimumHeight, double maximumY);
};

class QFTextField : public QLineEdit {
public:
    explicit QFTextField(QWidget* parent = nullptr);

    std::function<void()> didBeginEditingProc = [] {};
    std::function<void(const QString& text)> didChangeProc = [](const QString&) {};
    std::function<void()> didEndEditingProc = [] {};

private:
    bool mIsEditing = false;
};

// A file's path as a row of its components; clicking one that has a location opens it with the desktop, any other
// click reports the control's location.
class QFPathControl : public QWidget {
public:
    struct SComponent {
        QString mTitle;
        // None: a component without a location.
        std::optional<std::string> mPath;

        bool operator==(const SComponent&) const = default;
    };

    explicit QFPathControl(QWidget* parent = nullptr);

    // The components of an absolute path, each with its own location.
    void setPath(const std::string& path);
    void setComponents(const std::string& path, const std::vector<SComponent>& components);
    const std::string& getPath() const { return mPath; }
    // The location last set; copied.
    std::function<void(const std::string& path)> urlUpdatedProc = [](const std::string&) {};

    // The action of a click: on the component at the index, or on no component (-1).
    void handleActionWithSender(int componentIndex);

private:
    std::string mPath;
    std::vector<SComponent> mComponents;
};
