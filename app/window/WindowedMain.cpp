// The `brakvale` executable: the game with its window. `brakvale-headless` is the same program
// without the renderer.

#include <string>
#include <vector>

#include "app/App.h"
#include "app/window/WindowedPresenter.h"

int main(int argc, char** argv) {
    app::SetPresenterFactory(app::MakeWindowedPresenter);
    std::vector<std::string> args(argv + 1, argv + argc);
    return app::Main(args);
}
