#include "Source/Shell/program_entry.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>
#include <thread>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/ScriptGameWorld.h"
#include "Source/GameWorld/ScriptPlayFieldDescription.h"
#include "Source/Menu/MenuWorld.h"
#include "Source/Shell/application.h"
#include "Source/Shell/clock.h"
#include "Source/Shell/context.h"
#include "Source/Shell/data_file_index.h"
#include "Source/Shell/memory_report.h"
#include "Source/Shell/splash_screen.h"
#include "Source/Shell/startup.h"
#include "Source/net/netSystem.h"
#include "engine/input/input_hub.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/rendering_environment.h"
#include "platform/ui/message_box.h"
#include "platform/win32/crt.h"
#include "platform/win32/event_pump.h"

namespace {

// Everything the entry builds, destroyed in reverse order of construction.
struct Program {
    std::unique_ptr<SplashScreen> splash;
    std::unique_ptr<net::netSystem> network;
    std::unique_ptr<Clock> application_clock;
    std::unique_ptr<Clock> interface_clock;
    std::unique_ptr<DataFileIndex> data_files;
    std::unique_ptr<qrn::EngineContext> engine;
    std::unique_ptr<Context> context;
    std::unique_ptr<Application> application;
    std::unique_ptr<qrn::RenderingEnvironment> rendering;

    void tear_down()
    {
        rendering.reset();
        application.reset();
        context.reset();
        engine.reset();
        data_files.reset();
        interface_clock.reset();
        application_clock.reset();
        network.reset();
        if (splash) splash->close();
    }
    ~Program() { tear_down(); }
};

std::unique_ptr<World> make_menu(const std::string& name) { return std::make_unique<MenuWorld>(name); }

std::unique_ptr<World> make_game(const std::string& name)
{
    auto world = std::make_unique<GameWorld>();
    world->map_name() = name;
    return world;
}

}  // namespace

int run_program(const std::string& command_line) { return run_program(command_line, StartupBackends{}); }

int run_program(const std::string& command_line, const StartupBackends& backends)
{
    const std::time_t t0 = std::time(nullptr);
    win32::srand(static_cast<std::uint32_t>(t0));
    Program program;
    // Start-up takes no input: played-back input is timed from the main loop on.
    win32::hold_input_time(true);
    try {
        program.splash = std::make_unique<SplashScreen>();
        static const bool report_registered = std::atexit(exit_report) == 0;
        (void)report_registered;
        program.network = std::make_unique<net::netSystem>();
        program.application_clock = std::make_unique<Clock>(Clock::Role::application);
        program.interface_clock = std::make_unique<Clock>(Clock::Role::interface);
        program.data_files = std::make_unique<DataFileIndex>();
        program.engine = std::make_unique<qrn::EngineContext>("data\\d3d\\render_methods.txt");
        program.context = std::make_unique<Context>();
        program.context->install_game_objects(std::make_unique<ScriptGameWorld>(),
                                              std::make_unique<ScriptPlayFieldDescription>());
        program.application = std::make_unique<Application>();
        program.application->set_world_factories(make_menu, make_game);

        // The splash stays until the seconds counter has reached t0 + 2.
        const std::time_t t1 = std::time(nullptr);
        if (t1 - t0 < 2) std::this_thread::sleep_for(std::chrono::seconds(t0 + 2 - t1));
        program.splash->close();

        if (!program.application->init(command_line, backends)) {
            program.tear_down();
            return 0;
        }
        program.rendering = std::make_unique<qrn::RenderingEnvironment>();
        program.application->request_menu(program.application->start_in_multiplayer() ? "multiplayer" : "main");
        const int exit_code = program.application->run();
        program.tear_down();
        return exit_code;
    } catch (const std::exception& error) {
        program.tear_down();
        if (qrn::InputHub::instance() != nullptr) qrn::InputHub::instance()->unacquire_all();
        ui::MessageBoxA(nullptr, std::string("An unexpected error occurred: \n") + error.what(), "Corvane",
                        ui::MB_OK);
        return -1;
    }
}
