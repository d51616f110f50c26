#include "kavo_widgets/framework/text_field.hpp"

#include <algorithm>

#include <QFocusEvent>
#include <QLineEdit>

#include "kavo_widgets/framework/basic_views.hpp"

namespace kavo::ui {
namespace {

// Reports focus changes of the Qt editor.
class FocusReportingLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void(bool)> onFocus;

protected:
    void focusInEvent(QFocusEvent* e) override {
        QLineEdit::focusInEvent(e);
        if (onFocus) onFocus(true);
    }
    void focusOutEvent(QFocusEvent* e) override {
        QLineEdit::focusOutEvent(e);
        if (onFocus) onFocus(false);
    }
};

}  // namespace

void TextEditingController::setText(std::string text) {
    const int end = static_cast<int>(QString::fromStdString(text).size());
    update(std::move(text), end, end);
}

void TextEditingController::setSelection(int start, int end) {
    const int size = static_cast<int>(QString::fromStdString(text_).size());
    update(text_, std::clamp(start, 0, size), std::clamp(end, 0, size));
}

void TextEditingController::update(std::string text, int start, int end) {
    if (text == text_ && start == selectionStart_ && end == selectionEnd_) return;
    text_ = std::move(text);
    selectionStart_ = start;
    selectionEnd_ = end;
    notifyListeners();
}

TextField::TextField() {
    auto editor = new FocusReportingLineEdit(this);  // a child widget, deleted with this view
    editor->setFrame(false);
    editor->setAttribute(Qt::WA_MacShowFocusRect, false);
    editor->onFocus = [this](bool focused) {
        if (mounted() && settings().onFocusChange) settings().onFocusChange(focused);
    };
    editor_ = editor;
    QObject::connect(editor_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (syncing_ || !mounted()) return;
        const std::string value = text.toStdString();
        if (auto* c = settings().controller) {
            syncing_ = true;
            c->update(value, editor_->cursorPosition(), editor_->cursorPosition());
            syncing_ = false;
        }
        if (auto cb = settings().onChanged) cb(value);
    });
    QObject::connect(editor_, &QLineEdit::returnPressed, this, [this] {
        if (mounted() && settings().onSubmitted)
            settings().onSubmitted(editor_->text().toStdString());
    });
}

TextField::~TextField() = default;

void TextField::initState() {
    apply();
    if (auto* c = settings().controller) subscription_ = c->listen([this] { pushToEditor(); });
    pushToEditor();
}

void TextField::didUpdate(const TextFieldSettings& old) {
    apply();
    if (old.controller != settings().controller) {
        subscription_.cancel();
        if (auto* c = settings().controller) subscription_ = c->listen([this] { pushToEditor(); });
        pushToEditor();
    }
}

void TextField::dispose() {
    subscription_.cancel();
}

void TextField::apply() {
    const auto& s = settings();
    editor_->setPlaceholderText(QString::fromStdString(s.placeholder));
    editor_->setReadOnly(s.readOnly);
    editor_->setFont(interfaceFont(s.pixelSize));
    QPalette palette = editor_->palette();
    palette.setColor(QPalette::Text, s.textColor);
    palette.setColor(QPalette::Base, Qt::transparent);
    editor_->setPalette(palette);
}

void TextField::pushToEditor() {
    auto* c = settings().controller;
    if (c == nullptr || syncing_) return;
    syncing_ = true;
    const QString text = QString::fromStdString(c->text());
    if (editor_->text() != text) editor_->setText(text);
    if (c->selectionStart() >= 0 && c->selectionEnd() >= 0) {
        editor_->setSelection(c->selectionStart(), c->selectionEnd() - c->selectionStart());
        if (c->selectionStart() == c->selectionEnd()) editor_->setCursorPosition(c->selectionEnd());
    }
    syncing_ = false;
}

void TextField::layoutChildren() {
    View::layoutChildren();
    editor_->setGeometry(rect());
}

QSize TextField::sizeHint() const {
    return editor_->sizeHint();
}

}  // namespace kavo::ui
