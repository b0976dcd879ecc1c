// The host with test applications, for the tests that start a program.
// TARVOLO_PROBE_APP picks the application: "frames" (default) clears every
// frame, "capture" draws two colours, captures the screen into
// $TARVOLO_PROBE_OUT/capture.{png,jpg,raw} (only the file that
// TARVOLO_PROBE_CAPTURE names, when set) before presenting and exits, and
// "exit" asks to exit in its first frame. TARVOLO_PROBE_DLLPATH, when set,
// becomes the configuration's dllPath.
#include "ConfigurationReader.h"
#include "framework/App.h"
#include "framework/AppConfig.h"
#include "framework/DebugOutputLogger.h"
#include "framework/sdl/HostMain.h"
#include "gfx/Context.h"
#include "gfx/Rect.h"
#include "gfx/RenderState.h"
#include "gfx/SceneGuard.h"

#include <cstdlib>
#include <string>

namespace
{

std::string environment(const char* name)
{
    const char* value = getenv(name);
    return value ? value : "";
}

class ProbeApp : public framework::App
{
public:
    explicit ProbeApp(framework::OSInterface* os) : App(os), mode(environment("TARVOLO_PROBE_APP")) {}

    void update(float, gfx::Context* context, int flags) override
    {
        if (mode == "capture" && flags == 3)
        {
            capture(context);
            return;
        }
        {
            gfx::SceneGuard scene(context);
            context->clear(0xFF000000u, true, true, true);
        }
        context->present();
        if (mode == "exit")
            requestExit(0);
    }

private:
    void capture(gfx::Context* context)
    {
        const gfx::Rect topRows(0, 0, context->getWidth(), 16);
        {
            gfx::SceneGuard scene(context);
            context->clear(0xFF2040C0u, true, true, true);
            gfx::RenderState& state = context->getRenderState();
            gfx::Rect whole = state.scissor;
            state.scissor = topRows;
            context->setScissor(topRows);
            context->clear(0xFFE0A010u, true, false, false);
            state.scissor = whole;
            context->setScissor(whole);
        }
        std::string out = environment("TARVOLO_PROBE_OUT");
        std::string only = environment("TARVOLO_PROBE_CAPTURE");
        for (const char* name : {"capture.png", "capture.jpg", "capture.raw"})
            if (only.empty() || only == name)
                context->captureScreen(out + "/" + name);
        context->present();
        requestExit(0);
    }

    std::string mode;
};

void readProbeConfiguration(framework::AppConfig& config, framework::OSInterface& os)
{
    readConfiguration(config, os);
    if (getenv("TARVOLO_PROBE_DLLPATH"))
        config.dllPath = environment("TARVOLO_PROBE_DLLPATH");
}

framework::App* createProbeApplication(framework::OSInterface* os, gfx::Context*)
{
    return new ProbeApp(os);
}

} // namespace

int main(int argc, char** argv)
{
    framework::DebugOutputLogger logger;
    return framework::run(argc, argv, &readProbeConfiguration, &createProbeApplication);
}
