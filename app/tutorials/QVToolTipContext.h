#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/tutorials/QVToolTipModel.h"
#include "app/tutorials/signals/QVSignal.h"

class QVStorageManager;
class QVToolTipContext;

// What a context asks of its screen (the tool tips behaviour).
class QVToolTipContextDelegate {
public:
    virtual ~QVToolTipContextDelegate() = default;
    // Whether the tip is on screen now; refused while another tip shows or tips are off.
    virtual bool showTipForContext(QVToolTipContext& context) = 0;
    // The tip shown is told on the bus, once the context has armed its hide signal: a hide signal
    // that counts from the tip's own "shown" event hears it.
    virtual void tipShownForContext(QVToolTipContext& context) = 0;
    // Whether a tip (whichever context showed it) was on screen and is being hidden.
    virtual bool hideTipForContext(QVToolTipContext& context) = 0;
};

// One tool tip of "QVToolTips": which screens it belongs to, its content, the signals that show
// and hide it, and how often it may show ("maxShows", 1 by default, 0 for no limit), with its
// progress kept under "ToolTips.<key>" in the store: the show count and the signals' saved
// states. The context drives itself once started: a show strike asks the delegate to show, counts
// a show when it did, arms the hide signal, then has the delegate tell the tip shown, and re-arms
// the show signal while shows remain; every strike saves the state, and a started context saves
// once more when it goes.
//
// Reading refuses a context without a key, a tip or a show signal, and signals of the abstract
// base (no "type"); the collection leaves such a context out.
class QVToolTipContext : public pf::Model, public QVSignalDelegate {
    PF_CLASS(QVToolTipContext, pf::Model)
public:
    PF_READONLY_PROPERTY(std::string, key, Key)
    PF_READONLY_PROPERTY(bool, disabled, Disabled, false)
    PF_READONLY_PROPERTY(std::shared_ptr<pf::Predicate>, belongsInFeature, BelongsInFeature)
    PF_READONLY_PROPERTY(std::shared_ptr<QVToolTipModel>, tipModel, TipModel)
    PF_READONLY_PROPERTY(std::shared_ptr<QVSignal>, showSignal, ShowSignal)
    PF_READONLY_PROPERTY(std::shared_ptr<QVSignal>, hideSignal, HideSignal)
    PF_READONLY_PROPERTY(std::uint64_t, maxShows, MaxShows, 1)

    ~QVToolTipContext() override;

    std::shared_ptr<QVToolTipContextDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QVToolTipContextDelegate> delegate) { delegate_ = std::move(delegate); }
    // The store; the default injector's when none was set.
    std::shared_ptr<QVStorageManager> storage() const;
    void setStorage(std::shared_ptr<QVStorageManager> storage) { storage_ = std::move(storage); }

    std::uint64_t showCount() const { return showCount_; }
    void setShowCount(std::uint64_t count) { showCount_ = count; }
    bool started() const { return started_; }
    void setStarted(bool started) { started_ = started; }

    void startObserving();
    // Whether shows remain.
    bool activateSignal() const;
    void signalStruck(QVSignal& signal) override;
    void loadState();
    void saveState();

    pf::Status didLoad() override;
    static void describe(pf::ClassDescription<QVToolTipContext>& d);

private:
    std::weak_ptr<QVToolTipContextDelegate> delegate_;
    mutable std::shared_ptr<QVStorageManager> storage_;
    std::uint64_t showCount_ = 0;
    bool started_ = false;
};

// The model of "QVToolTips": its contexts in configuration order. Each entry is read on its own:
// one that fails to read is logged with its key and left out, and the others stay.
class QVToolTipsCollection : public pf::Model {
    PF_CLASS(QVToolTipsCollection, pf::Model)
public:
    PF_READONLY_PROPERTY(std::vector<std::shared_ptr<QVToolTipContext>>, toolTips, ToolTips)

    static void describe(pf::ClassDescription<QVToolTipsCollection>& d);
};
