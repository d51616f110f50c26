#include "kavo_core/text/text_value_run.hpp"

#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/generated/text_style_paint.hpp"
#include "kavo_core/text/styled_text.hpp"
#include "kavo_core/text/text.hpp"

namespace kavo::model {

TextValueRun::TextValueRun()
    : onStyleRemoved_(core::makeRemovedCallback([this] { styleRemoved(); })) {}

TextValueRun::~TextValueRun() {
    if (auto old = style_.lock()) old->cancelWhenRemoved(onStyleRemoved_);
}

Text* TextValueRun::textComponent() const {
    if (auto owner = owningText_.lock()) return static_cast<Text*>(owner.get());
    return dynamic_cast<Text*>(parent());
}

void TextValueRun::setOwningText(Text* text) {
    owningText_ = text != nullptr ? text->weak_from_this() : std::weak_ptr<core::Core>();
}

TextStylePaint* TextValueRun::style() const {
    return dynamic_cast<TextStylePaint*>(style_.lock().get());
}

void TextValueRun::setStyle(TextStylePaint* value) {
    TextStylePaint* old = style();
    if (old == value) return;
    if (old != nullptr) {
        old->cancelWhenRemoved(onStyleRemoved_);
        old->deref(*this);
    }
    if (value != nullptr) value->whenRemoved(onStyleRemoved_);
    style_ = value != nullptr ? value->weak_from_this() : std::weak_ptr<core::Core>();
    setStyleId(value != nullptr ? value->id() : core::Id());
    if (value != nullptr) value->ref(*this);
}

void TextValueRun::markShapeDirty() {
    if (auto* t = textComponent()) t->markShapeDirty();
}

int TextValueRun::offset() const {
    Text* t = textComponent();
    if (t == nullptr) return 0;
    int total = 0;
    for (TextValueRun* run : t->runsInUse()) {
        if (run == this) return total;
        total += static_cast<int>(toUtf16(run->text()).size());
    }
    return total;
}

bool TextValueRun::pasteAt(Component& target, const core::Id& existingId,
                           const std::shared_ptr<TextStylePaint>& textStyle) {
    auto styleOf = [&](Text& text) -> TextStylePaint* {
        for (TextStyle* s : text.styles()) {
            if (s->id() == existingId) return static_cast<TextStylePaint*>(s);
        }
        text.appendChild(*textStyle);
        text.updateStyles();
        return textStyle.get();
    };
    if (auto* text = dynamic_cast<Text*>(&target)) {
        TextStylePaint* chosen = nullptr;
        if (textStyle == nullptr) {
            const auto list = text->styles();
            // Nothing to style the run with: leave the document as it was.
            if (list.empty()) return false;
            chosen = static_cast<TextStylePaint*>(list.front());
        } else {
            chosen = styleOf(*text);
        }
        setStyle(chosen);
        text->appendChild(*this);
        text->sortChildren();
        return true;
    }
    if (auto* run = dynamic_cast<TextValueRun*>(&target)) {
        Text* text = run->textComponent();
        TextStylePaint* chosen = run->style();
        if (textStyle != nullptr && text != nullptr) chosen = styleOf(*text);
        Component::pasteAt(target, true);
        setStyle(chosen);
        return true;
    }
    return false;
}

std::string TextValueRun::defaultName() const {
    if (Text* t = textComponent()) {
        const int index = t->runIndex(*this);
        if (index >= 0) return "Run " + std::to_string(index + 1);
    }
    return "Run";
}

bool TextValueRun::validate() {
    return TextValueRunBase::validate() && style() != nullptr &&
           dynamic_cast<Text*>(parent()) != nullptr;
}

void TextValueRun::onAddedDirty() {
    TextValueRunBase::onAddedDirty();
    KavoFile* doc = document();
    setStyle(doc != nullptr ? doc->resolve<TextStylePaint>(styleId()).get() : nullptr);
    markShapeDirty();
}

void TextValueRun::onRemoved() {
    TextValueRunBase::onRemoved();
    if (auto* s = style()) {
        s->deref(*this);
        s->cancelWhenRemoved(onStyleRemoved_);
    }
}

void TextValueRun::styleIdChanged(const core::Id&, const core::Id& to) {
    KavoFile* doc = document();
    setStyle(doc != nullptr ? doc->resolve<TextStylePaint>(to).get() : nullptr);
    markShapeDirty();
    styleChanged_.notifyListeners();
}

void TextValueRun::textChanged(const std::string&, const std::string&) { markShapeDirty(); }

void TextValueRun::childOrderChanged(const fractional::FractionalIndex& from,
                                     const fractional::FractionalIndex& to) {
    TextValueRunBase::childOrderChanged(from, to);
    markShapeDirty();
}

void TextValueRun::parentChanged(ContainerComponent* from, ContainerComponent* to) {
    TextValueRunBase::parentChanged(from, to);
    if (auto* old = dynamic_cast<Text*>(from)) old->markShapeDirty();
    KavoFile* doc = document();
    auto* text = dynamic_cast<Text*>(to);
    if (doc != nullptr && text != nullptr && !doc->isBatching()) {
        auto resolved = doc->resolve<TextStylePaint>(styleId());
        if (resolved != nullptr && resolved->parentId() != text->id()) {
            const auto list = text->styles();
            setStyleId(list.empty() ? core::Id() : list.front()->id());
        }
    }
    if (text != nullptr) text->markShapeDirty();
}

void TextValueRun::styleRemoved() {
    Text* text = textComponent();
    if (text == nullptr) return;
    TextStylePaint* removed = style();
    for (TextStyle* s : text->styles()) {
        if (s != removed) {
            setStyle(static_cast<TextStylePaint*>(s));
            return;
        }
    }
    KavoFile* doc = document();
    if (doc != nullptr && doc->isHolding(*this)) doc->removeObject(*this);
}

// ---- Bound lists ----

TextValueRunProperty::TextValueRunProperty(TextValueRun& run, Text& text, TextRunSymbol symbol,
                                           std::shared_ptr<TextRunSymbolValue> value)
    : run_(run), text_(text), symbol_(symbol), value_(std::move(value)) {
    subscription_ = value_->listen([this] {
        writeValue();
        text_.markShapeDirty();
    });
    writeValue();
}

core::PropertyKey TextValueRunProperty::propertyKey() const {
    return symbol_ == TextRunSymbol::textStyle ? TextValueRunBase::styleIdPropertyKey
                                               : TextValueRunBase::textPropertyKey;
}

void TextValueRunProperty::writeValue() {
    if (symbol_ == TextRunSymbol::textContent) {
        run_.textCore(value_->value());
        return;
    }
    const auto list = text_.styles();
    if (list.empty()) return;
    run_.setStyle(static_cast<TextStylePaint*>(list.front()));
    for (TextStyle* s : list) {
        if (s->displayName() == value_->value()) {
            run_.setStyle(static_cast<TextStylePaint*>(s));
            break;
        }
    }
}

TextValueRunListener::TextValueRunListener(Text& text, std::shared_ptr<TextRunInstance> instance)
    : text_(text), run_(std::make_shared<TextValueRun>()), instance_(std::move(instance)) {
    run_->setOwningText(&text);
}

TextValueRunListener::~TextValueRunListener() = default;

void TextValueRunListener::remap(std::shared_ptr<TextRunInstance> instance) {
    if (instance == instance_) return;
    instance_ = std::move(instance);
    deleteProperties();
    createProperties();
}

void TextValueRunListener::createProperties() {
    createPropertyListener(TextRunSymbol::textStyle);
    createPropertyListener(TextRunSymbol::textContent);
}

void TextValueRunListener::createPropertyListener(TextRunSymbol symbol) {
    if (!instance_) return;
    auto value = symbol == TextRunSymbol::textStyle ? instance_->textStyle : instance_->textContent;
    if (!value) return;
    properties_.push_back(std::make_unique<TextValueRunProperty>(*run_, text_, symbol, value));
}

}  // namespace kavo::model
