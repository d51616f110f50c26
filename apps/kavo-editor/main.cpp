// kavo-editor: the desktop editor.
#include "startup.hpp"

int main(int argc, char** argv) {
    return kavo::editor::kavoEditorMain(argc, argv);
}
