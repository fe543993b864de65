#include "app/LiveRuns.h"

#include "engine/BeaconCore.h"
#include "model/AutoSave.h"
#include "model/PreferencesRecord.h"
#include "model/Session.h"
#include "relay/NetworkWindow.h"
#include "relay/SdrDxRelay.h"
#include "sdr/SdrController.h"
#include "sdr/SdrWindow.h"
#include "summary/MainWindow.h"

LiveRuns::LiveRuns(const AppContext &ctx) : m_ctx(ctx)
{
    AutoSave &autoSave = ctx.autoSave;
    m_sdr = std::make_unique<SdrController>(ctx.core, ctx.prefs, [&autoSave] { autoSave.tryToAutoSave(); });
    m_sdr->setDecoderHolder(&ctx.session.iqDecoder(), &ctx.prompts);
    m_relay = std::make_unique<SdrDxRelay>(ctx.core);
    m_relay->setSession(&ctx.session);
    m_relay->setAutoSave([&autoSave] { autoSave.tryToAutoSave(); });
    PreferencesRecord &prefs = ctx.prefs;
    m_relay->setHalfKHzChannelsSource([&prefs] { return int32_t(prefs.halfKHzChannels); });
}

LiveRuns::~LiveRuns()
{
    // A view never outlives what it shows.
    delete SdrWindow::existing();
    delete NetworkWindow::existing();
}

void LiveRuns::endAll()
{
    if (m_ended)
        return;
    m_ended = true;
    // Each run's end finishes the decoder's work on its stream and saves.
    m_sdr->quit();
    m_relay->quit();
    // A recording cut short, I/Q or audio, ends as its end would, its decodes all counted.
    if (MainWindow *main = MainWindow::existing())
        main->endForQuit();
    // Whatever ran, and whenever it ended: the decodes since the last save are kept.
    m_ctx.autoSave.tryToAutoSave();
}
