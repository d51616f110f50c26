#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QColor>

#include "kavo_widgets/framework/view.hpp"
#include "utilities/observable/change_notifier.hpp"

class QLineEdit;

namespace kavo::ui {

// The text and selection of a text field; owned by whoever keeps the text
// (a row's state, a manager), observed by the field.
class TextEditingController : public utilities::ChangeNotifier {
public:
    explicit TextEditingController(std::string text = {}) : text_(std::move(text)) {}

    const std::string& text() const { return text_; }
    // Sets the text and puts the caret at its end.
    void setText(std::string text);
    int selectionStart() const { return selectionStart_; }
    int selectionEnd() const { return selectionEnd_; }
    // In characters (UTF-16 units, as the editor counts them), clamped to the text.
    void setSelection(int start, int end);

private:
    friend class TextField;
    void update(std::string text, int start, int end);
    std::string text_;
    int selectionStart_ = -1;
    int selectionEnd_ = -1;
};

struct TextFieldSettings {
    TextEditingController* controller = nullptr;
    std::string placeholder{};
    std::function<void(const std::string&)> onChanged{};
    std::function<void(const std::string&)> onSubmitted{};
    std::function<void(bool)> onFocusChange{};
    bool readOnly = false;
    double pixelSize = 12;
    QColor textColor{0xFF, 0xFF, 0xFF};
};

// A one-line text editor over Qt's own: typing, selection, clipboard and input
// methods are Qt's; the text lives in the controller.
class TextField : public ConfiguredView<TextFieldSettings> {
public:
    TextField();
    ~TextField() override;
    QLineEdit& editor() const { return *editor_; }
    void layoutChildren() override;
    QSize sizeHint() const override;

protected:
    void initState() override;
    void didUpdate(const TextFieldSettings& old) override;
    void dispose() override;
    bool hitTestSelf(QPointF) const override { return true; }

private:
    void apply();
    void pushToEditor();
    QLineEdit* editor_;  // owned by this widget
    utilities::Subscription subscription_;
    bool syncing_ = false;
};

}  // namespace kavo::ui
