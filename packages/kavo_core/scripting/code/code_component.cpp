#include "kavo_core/scripting/code/code_component.hpp"

#include "core/store/core_context.hpp"
#include "kavo_core/scripting/code/code_file.hpp"

namespace kavo::model {

CodeFile* CodeComponent::codeFile() const { return codeFile_.lock().get(); }

core::Id CodeComponent::journalId() const {
    if (CodeFile* file = codeFile(); file != nullptr && file->isBeingRemoved()) return file->journalId();
    return codeFileId();
}

void CodeComponent::setCodeFile(CodeFile* file) {
    CodeFile* old = codeFile();
    if (old == file) return;
    if (old != nullptr) old->removeCodeComponent(*this);
    codeFile_.reset();
    if (file != nullptr) codeFile_ = std::static_pointer_cast<CodeFile>(file->shared_from_this());
    setCodeFileId(file != nullptr ? file->id() : core::Id());
    if (file != nullptr) file->addCodeComponent(*this);
}

void CodeComponent::onAddedDirty() {
    auto* context = nullableContext();
    if (context == nullptr || codeFileId().isZero()) return;
    setCodeFile(context->resolve<CodeFile>(codeFileId()).get());
}

void CodeComponent::codeFileIdChanged(const core::Id& /*from*/, const core::Id& to) {
    auto* context = nullableContext();
    if (context == nullptr || !isHeld()) return;
    setCodeFile(context->resolve<CodeFile>(to).get());
}

void CodeComponent::onRemoved() {
    if (CodeFile* file = codeFile()) file->removeCodeComponent(*this);
    codeFile_.reset();
    CodeComponentBase::onRemoved();
}

}  // namespace kavo::model
