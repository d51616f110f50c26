// The controller's file tabs, the active file and the orderly shutdown.
#include <QCoreApplication>
#include <QProcess>

#include <algorithm>

#include "editor/kavo/app_state.hpp"
#include "editor/kavo/error_policy.hpp"
#include "editor/kavo/kavo.hpp"
#include "editor/kavo/open_file_context.hpp"
#include "kavo_widgets/framework/frame_scheduler.hpp"
#include "utilities/telemetry/telemetry.hpp"

namespace kavo::editor {

namespace {

std::map<std::string, std::string> tabCrumbData(const File& file, const std::string& name) {
    std::map<std::string, std::string> data;
    if (file.projectId) data["projectId"] = std::to_string(*file.projectId);
    data["fileId"] = std::to_string(file.fileId);
    data["name"] = name;
    return data;
}

void tabCrumb(const std::string& message, std::map<std::string, std::string> data = {},
              utilities::CrumbSeverity severity = utilities::CrumbSeverity::info) {
    utilities::Telemetry::instance().dropCrumb("tabs", message, severity, data);
}

std::string bracketedList(const std::vector<std::string>& items) {
    std::string text = "[";
    for (std::size_t i = 0; i < items.size(); ++i) text += (i ? ", " : "") + items[i];
    return text + "]";
}

void endProcessAfterShutdown(ShutdownKind kind) {
    if (kind == ShutdownKind::restart) {
        QStringList arguments = QCoreApplication::arguments();
        if (!arguments.isEmpty()) arguments.removeFirst();
        QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments);
    }
    QCoreApplication::exit(0);
}

}  // namespace

const KavoTab& Kavo::homeTab() {
    static const KavoTab home = std::make_shared<KavoTabItem>();
    return home;
}

const std::vector<File>& Kavo::recentlyClosed() const {
    return recentlyClosed_;
}

bool Kavo::isFileOpen(const File& file) const {
    return std::any_of(tabs_.begin(), tabs_.end(), [&](const KavoTab& tab) {
        return tab->fileContext && tab->fileContext->file().fileId == file.fileId;
    });
}

void Kavo::addTab(const KavoTab& tab) {
    tabs_.push_back(tab);
    tabsChanged_.notifyListeners();
}

OpenFileContext& Kavo::openFile(const File& file, std::optional<std::string> linkId) {
    auto found = std::find_if(tabs_.begin(), tabs_.end(), [&](const KavoTab& tab) {
        return tab->fileContext && tab->fileContext->file().fileId == file.fileId;
    });
    auto data = tabCrumbData(file, file.name.value_or(""));
    tabCrumb(found == tabs_.end() ? "open file" : "re-open file", data);
    KavoTab tab;
    if (found == tabs_.end()) {
        tab = std::make_shared<KavoTabItem>();
        tab->fileContext = makeFileContext_ ? makeFileContext_(file, linkId) : nullptr;
        if (!tab->fileContext) {
            tab->fileContext =
                std::make_shared<OpenFileContext>(file, this, OpenFileOptions{.linkId = linkId});
        }
        addTab(tab);
    } else {
        tab = *found;
    }
    // Kept alive here: connecting may close the tab.
    std::shared_ptr<OpenFileContext> context = tab->fileContext;
    selectedTab_ = tab;
    changeActiveFile(context.get());
    context->connect();
    tabCrumb(context->hasConnected ? "connected to file" : "failed to connect to file", data,
             context->hasConnected ? utilities::CrumbSeverity::info
                                   : utilities::CrumbSeverity::warning);
    return *context;
}

void Kavo::open(const File& file, std::optional<int64_t> objectId) {
    services_.navigation.goEditor(file.fileId, objectId);
    // The editor view opens its file as the router shows it.
    openFile(file);
}

void Kavo::changeActiveFile(OpenFileContext* fileContext) {
    if (OpenFileContext* previous = activeFile_.value()) previous->setActive(false);
    activeFile_.setValue(fileContext);
    if (fileContext != nullptr) fileContext->setActive(true);
}

void Kavo::changeActiveTab() {
    changeActiveFile(nullptr);
    tabCrumb("select");
    selectedTab_ = homeTab();
}

void Kavo::selectTab(KavoTab tab) {
    if (!tab) return;
    if (tab == homeTab() || !tab->fileContext) {
        services_.navigation.goLastHomeTab();
        changeActiveTab();
        return;
    }
    open(tab->fileContext->file());
}

void Kavo::afterSelectedClosed() {
    if (!tabs_.empty() && tabs_.back()->fileContext) {
        open(tabs_.back()->fileContext->file());
    } else {
        selectTab(homeTab());
    }
}

void Kavo::closeTab(KavoTab tab) {
    auto found = std::find(tabs_.begin(), tabs_.end(), tab);
    if (!tab || found == tabs_.end()) return;
    std::shared_ptr<OpenFileContext> context = tab->fileContext;
    tabCrumb("close", context ? tabCrumbData(context->file(), context->tabName())
                              : std::map<std::string, std::string>{});
    tabs_.erase(found);
    tabsChanged_.notifyListeners();
    if (selectedTab_ == tab) afterSelectedClosed();
    if (context) {
        recordClosed(context->file());
        disposeAfterFrame(context);
    }
}

void Kavo::closeTabs(std::vector<KavoTab> tabs) {
    std::vector<std::string> projectIds, fileIds, names;
    for (const auto& tab : tabs) {
        const auto& context = tab ? tab->fileContext : nullptr;
        if (!context || !context->file().projectId) continue;
        projectIds.push_back(std::to_string(*context->file().projectId));
        fileIds.push_back(std::to_string(context->file().fileId));
        names.push_back(context->tabName());
    }
    std::map<std::string, std::string> data;
    if (!tabs.empty()) {
        data = {{"projectIds", bracketedList(projectIds)},
                {"fileId", bracketedList(fileIds)},
                {"filenames", bracketedList(names)}};
    }
    tabCrumb("close_multiple", data);
    bool closedSelected = false;
    for (const auto& tab : tabs) {
        closedSelected = closedSelected || (tab && tab == selectedTab_);
        std::erase(tabs_, tab);
    }
    if (closedSelected) afterSelectedClosed();
    tabsChanged_.notifyListeners();
    for (const auto& tab : tabs) {
        if (tab && tab->fileContext) disposeAfterFrame(tab->fileContext);
    }
}

std::vector<File> Kavo::closeTabsWhere(const std::function<bool(const KavoTabItem&)>& test) {
    std::vector<KavoTab> closing;
    std::vector<File> files;
    for (const auto& tab : tabs_) {
        if (!test(*tab)) continue;
        closing.push_back(tab);
        if (tab->fileContext) files.push_back(tab->fileContext->file());
    }
    closeTabs(closing);
    return files;
}

void Kavo::recordClosed(const File& file) {
    std::erase_if(recentlyClosed_, [&](const File& f) { return f.fileId == file.fileId; });
    recentlyClosed_.push_back(file);
    while (recentlyClosed_.size() > kRecentlyClosedLimit) recentlyClosed_.erase(recentlyClosed_.begin());
}

void Kavo::reopenClosedTab() {
    while (!recentlyClosed_.empty()) {
        File file = recentlyClosed_.back();
        recentlyClosed_.pop_back();
        if (!isFileOpen(file)) {
            openFile(file);
            return;
        }
    }
}

void Kavo::cycleFileTab(int direction) {
    if (tabs_.empty()) return;
    std::vector<KavoTab> ring{homeTab()};
    ring.insert(ring.end(), tabs_.begin(), tabs_.end());
    auto found = std::find(ring.begin(), ring.end(), selectedTab_);
    const auto size = static_cast<long>(ring.size());
    long position = found == ring.end() ? 0 : found - ring.begin();
    long next = ((position + direction) % size + size) % size;
    selectTab(ring[static_cast<std::size_t>(next)]);
}

void Kavo::disposeAfterFrame(std::shared_ptr<OpenFileContext> fileContext) {
    if (scheduler_ == nullptr) {
        fileContext->dispose();
        return;
    }
    // Whatever is drawing this frame may still use the file.
    scheduler_->addPostFrameCallback(
        [fileContext = std::move(fileContext)](std::chrono::microseconds) { fileContext->dispose(); });
    scheduler_->scheduleFrame();
}

void Kavo::shutdown(ShutdownKind kind) {
    if (shutdown_) return;
    shutdown_ = kind;
    for (const auto& tab : tabs_) {
        if (tab->fileContext) closingFiles_.push_back(tab->fileContext);
    }
    tabs_.clear();
    tabsChanged_.notifyListeners();
    changeActiveFile(nullptr);
    selectedTab_ = homeTab();
    // One count for the loop itself, so files that answer at once cannot finish it early.
    // The answer holds no file: a file keeps it until its store replies.
    auto pending = std::make_shared<std::size_t>(closingFiles_.size() + 1);
    std::weak_ptr<bool> alive = alive_;
    auto answered = [this, alive, pending](bool written) {
        if (!written) tabCrumb("shutdown flush failed", {}, utilities::CrumbSeverity::warning);
        if (--*pending == 0 && alive.lock()) finishShutdown();
    };
    for (const auto& file : std::vector(closingFiles_)) {
        try {
            file->flush(answered);
        } catch (...) {
            // The others still get written and the process still ends.
            handleUncaughtError(std::current_exception());
            answered(false);
        }
    }
    answered(true);
}

void Kavo::finishShutdown() {
    for (const auto& file : closingFiles_) guarded([&] { file->dispose(); });
    shutdownFinished_ = true;
    auto hook = shutdownHook_ ? shutdownHook_ : endProcessAfterShutdown;
    hook(*shutdown_);
}

}  // namespace kavo::editor
