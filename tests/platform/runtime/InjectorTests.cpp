/*
 * Exercises dependency injection: a request for a type is answered from a module's binding, then
 * from the class's own registration, then by plain construction. Modules add bindings in
 * configure, and classes list in describe what they need, which the injector fills in from the
 * same lookup. Scopes decide whether an answer is shared or new, and singletons belong to one
 * injector. Counters in the modules show how often each block ran. Adding and removing modules
 * changes the answers, so the order of those calls matters.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/ClassDescription.h"
#include "tests/support/TestSupport.h"

using pf::Injector;
using pf::InjectorModule;
using pf::InjectorScope;
using pf::Value;

namespace {

using qvtest::code;

// An interface (not an object of the runtime), and two implementations.
struct NamingStrategy {
    virtual ~NamingStrategy() = default;
    virtual std::string nameFor(int index) const = 0;
};
struct PrefixStrategy : NamingStrategy {
    explicit PrefixStrategy(std::string p) : prefix(std::move(p)) {}
    std::string nameFor(int index) const override { return prefix + std::to_string(index); }
    std::string prefix;
};

// A class that registers itself as a shared singleton when it is first used.
class InjQueue : public pf::Object {
    PF_CLASS(InjQueue, pf::Object)
public:
    static inline std::atomic<int> made{0};
    InjQueue() { ++made; }
    std::string label = "registered";
    static void describe(pf::ClassDescription<InjQueue>&) { Injector::registerClass<InjQueue>(InjectorScope::Singleton); }
};

class InjSettings : public pf::Object {
    PF_CLASS(InjSettings, pf::Object)
public:
    int generation = 0;
};

// Declares what it needs; its subclass adds one more.
class InjConsumer : public pf::Object {
    PF_CLASS(InjConsumer, pf::Object)
public:
    std::shared_ptr<InjQueue> queue;
    std::shared_ptr<NamingStrategy> naming;
    // Each requirement names the member that receives it, and the member's pointer type determines
    // what is requested. The naming member stays null when nothing provides the interface.
    static void describe(pf::ClassDescription<InjConsumer>& d) {
        d.inject("queue", &InjConsumer::queue).inject("naming", &InjConsumer::naming);
    }
};

class InjSubConsumer : public InjConsumer {
    PF_CLASS(InjSubConsumer, InjConsumer)
public:
    // Receives its requirement through a setter, which lets the field stay private.
    void setSettings(std::shared_ptr<InjSettings> s) { settings_ = std::move(s); }
    const std::shared_ptr<InjSettings>& settings() const { return settings_; }
    // Lists just the addition; queue and naming are inherited from the base's description.
    static void describe(pf::ClassDescription<InjSubConsumer>& d) { d.inject("settings", &InjSubConsumer::setSettings); }

private:
    std::shared_ptr<InjSettings> settings_;
};

// Made by the injector from arguments, through the initialiser it declares.
class InjFolder : public pf::Object {
    PF_CLASS(InjFolder, pf::Object)
public:
    InjFolder(std::string path, bool clean) : path(std::move(path)), clean(clean) {}
    std::string path;
    bool clean;
    std::shared_ptr<InjQueue> queue;
    static void describe(pf::ClassDescription<InjFolder>& d) {
        d.inject("queue", &InjFolder::queue);
        // Returning a Result lets construction be refused, here for an empty path. The queue isn't
        // a parameter: it is injected once the object exists, so code in this initialiser would
        // find it null.
        d.initializer([](const std::string& path, bool clean) -> pf::Result<std::shared_ptr<InjFolder>> {
            if (path.empty()) return pf::Error("folder", 1, std::string("no path"));
            return std::make_shared<InjFolder>(path, clean);
        });
    }
};

// A module whose configure makes the kinds of binding, with counters to tell runs apart.
struct CountingModule : InjectorModule {
    int configured = 0;
    // Atomic because the blocks can run on whichever thread makes a request, as the concurrent
    // test does.
    std::atomic<int> providerRuns{0}, singletonRuns{0}, eagerRuns{0};
    void configure() override {
        // Counted before the bindings are made so that the number becomes part of the prefix:
        // "item1-" after the first run, "item2-" after the second.
        ++configured;
        bind<NamingStrategy>(std::make_shared<PrefixStrategy>("item" + std::to_string(configured) + "-"));
        // These blocks hold a raw pointer to the module, so it must stay alive for as long as they
        // may be run.
        bindBlock<InjSettings>([this](Injector&) {
            ++providerRuns;
            return std::make_shared<InjSettings>();
        });
        bindBlock<InjConsumer>(
            [this](Injector& injector) {
                // The block fills the new object's requirements itself. That calls back into the
                // injector while it is still answering the request for InjConsumer, so nested
                // requests on one thread have to work.
                ++singletonRuns;
                auto c = std::make_shared<InjConsumer>();
                injector.injectDependencies(*c);
                return c;
            },
            InjectorScope::Singleton);
        // Leaves the requirements of its object alone; what matters here is when the block runs.
        bindBlock<InjSubConsumer>(
            [this](Injector&) {
                ++eagerRuns;
                return std::make_shared<InjSubConsumer>();
            },
            InjectorScope::EagerSingleton);
    }
};

struct StrategyModule : InjectorModule {
    explicit StrategyModule(std::string prefix) : prefix(std::move(prefix)) {}
    std::string prefix;
    void configure() override { bind<NamingStrategy>(std::make_shared<PrefixStrategy>(prefix)); }
};

struct QueueModule : InjectorModule {
    void configure() override {
        bindBlock<InjQueue>(
            [](Injector&) {
                auto q = std::make_shared<InjQueue>();
                // Differs from the default "registered", so a test can tell which route made the
                // queue.
                q->label = "bound";
                return q;
            },
            InjectorScope::Singleton);
    }
};

struct FolderModule : InjectorModule {
    void configure() override {
        // Needs just a path and sets clean to false, so it accepts the one-argument request that
        // the class's own initialiser refuses.
        bindFactory<InjFolder>([](Injector&, const pf::Array& args) -> std::shared_ptr<InjFolder> {
            return std::make_shared<InjFolder>("factory:" + args.at(0).string(), false);
        });
    }
};

TEST(Injector, BindingKindsAnswerAsTheirScopesSay) {
    auto module = std::make_shared<CountingModule>();
    Injector injector({module});
    EXPECT_EQ(module->configured, 1);
    EXPECT_EQ(module->eagerRuns, 1);  // made when the module was added

    auto n1 = injector.get<NamingStrategy>();
    ASSERT_NE(n1, nullptr);
    EXPECT_EQ(n1->nameFor(3), "item1-3");
    // The binding holds a finished object, so every request returns the same pointer.
    EXPECT_EQ(injector.get<NamingStrategy>(), n1);  // an instance

    auto s1 = injector.get<InjSettings>(), s2 = injector.get<InjSettings>();
    EXPECT_NE(s1, s2);  // a provider runs for every request
    EXPECT_EQ(module->providerRuns, 2);

    auto c1 = injector.get<InjConsumer>(), c2 = injector.get<InjConsumer>();
    EXPECT_EQ(c1, c2);  // a singleton provider runs once
    EXPECT_EQ(module->singletonRuns, 1);
    // The consumer's naming is the very object bound in configure: requirements and direct
    // requests share one lookup.
    EXPECT_EQ(c1->naming, n1);  // and its object received what it declared

    // Both requests are served by the object made at the start, so the run count stays at 1.
    EXPECT_EQ(injector.get<InjSubConsumer>(), injector.get<InjSubConsumer>());
    EXPECT_EQ(module->eagerRuns, 1);
}

TEST(Injector, UnboundTypesFallToRegistrationsAndPlainInitialisers) {
    Injector injector;
    // An interface nobody bound: nothing.
    EXPECT_EQ(injector.get<NamingStrategy>(), nullptr);
    // A concrete class: a new object for each request, with its requirements filled.
    auto a = injector.get<InjSubConsumer>(), b = injector.get<InjSubConsumer>();
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_NE(a->settings(), nullptr);
    // InjSettings has neither a binding nor a registration, so each consumer gets its own.
    EXPECT_NE(a->settings(), b->settings());
    // A requirement that can't be met leaves the member null and doesn't stop the consumer from
    // being made.
    EXPECT_EQ(a->naming, nullptr);
    // A self-registered singleton: one per injector, the same for everyone who needs it.
    ASSERT_NE(a->queue, nullptr);
    EXPECT_EQ(a->queue, b->queue);
    EXPECT_EQ(a->queue, injector.get<InjQueue>());
    EXPECT_EQ(a->queue->label, "registered");
    Injector other;
    EXPECT_NE(other.get<InjQueue>(), a->queue);
}

TEST(Injector, AModuleBindingTakesPrecedenceOverASelfRegisteredClass) {
    Injector injector({std::make_shared<QueueModule>()});
    auto q = injector.get<InjQueue>();
    EXPECT_EQ(q->label, "bound");
    // The precedence holds for injected members as well as for direct requests.
    EXPECT_EQ(injector.get<InjConsumer>()->queue, q);
}

TEST(Injector, RemovingAModuleDeletesItsKeysWithoutBringingBackEarlierBindings) {
    auto main = std::make_shared<StrategyModule>("main-");
    auto feature = std::make_shared<StrategyModule>("feature-");
    Injector injector;
    injector.addModule(main);
    EXPECT_EQ(injector.get<NamingStrategy>()->nameFor(1), "main-1");
    // Both modules bind the same key, and the later one wins.
    injector.addModule(feature);
    EXPECT_EQ(injector.get<NamingStrategy>()->nameFor(1), "feature-1");

    injector.removeModule(feature);
    EXPECT_EQ(injector.get<NamingStrategy>(), nullptr);  // main's binding does not come back
    EXPECT_TRUE(injector.containsModule(main));
    EXPECT_FALSE(injector.containsModule(feature));

    // Removing a module that is not there, or again, changes nothing.
    injector.removeModule(feature);
    injector.removeModule(std::make_shared<StrategyModule>("never-"));
    EXPECT_EQ(injector.get<NamingStrategy>(), nullptr);

    // Removing main deletes the key even though feature's binding had replaced its own.
    injector.addModule(feature);
    // main was still in the injector, although its binding was gone. Its removal deletes the keys
    // it had bound, whoever holds them now, so feature's binding goes too.
    injector.removeModules({main});
    EXPECT_EQ(injector.get<NamingStrategy>(), nullptr);
    // The screens' order: remove one module before adding the other back.
    injector.removeModules({feature});
    // Adding main runs its configure again, which is what restores the binding; with feature
    // removed first, no later removal can take it away.
    injector.addModules({main});
    EXPECT_EQ(injector.get<NamingStrategy>()->nameFor(2), "main-2");
}

TEST(Injector, AModuleAddedAgainIsConfiguredAgain) {
    auto module = std::make_shared<CountingModule>();
    Injector injector;
    injector.addModule(module);
    // Keeping both first objects alive ensures that their addresses can't be reused, so the
    // inequality checks below really compare different objects.
    auto first = injector.get<NamingStrategy>();
    auto firstConsumer = injector.get<InjConsumer>();
    injector.removeModule(module);
    injector.addModule(module);
    EXPECT_EQ(module->configured, 2);
    EXPECT_EQ(injector.get<NamingStrategy>()->nameFor(0), "item2-0");
    EXPECT_NE(injector.get<NamingStrategy>(), first);
    // The cached singleton went away with its module, so the block ran again for the new binding.
    EXPECT_NE(injector.get<InjConsumer>(), firstConsumer);
    EXPECT_EQ(module->eagerRuns, 2);
}

TEST(Injector, RequestsWithArguments) {
    Injector injector;
    auto folder = injector.getWithArguments<InjFolder>(std::string("/tmp/a"), true);
    ASSERT_TRUE(folder.ok()) << folder.error().debugDescription();
    EXPECT_EQ((*folder)->path, "/tmp/a");
    EXPECT_TRUE((*folder)->clean);
    EXPECT_EQ((*folder)->queue, injector.get<InjQueue>());  // injected after the initialiser

    // The initialiser's own error passes through unchanged, still in its "folder" domain.
    auto failed = injector.getWithArguments<InjFolder>(std::string(), true);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().domain(), "folder");
    // The initialiser takes two arguments, so one is a wrong count. In the next call the count is
    // right, but an integer can't serve as the path.
    EXPECT_EQ(injector.getWithArguments<InjFolder>(std::string("/x")).error().code(),
              code(pf::RuntimeErrorCode::InvalidArguments));
    EXPECT_EQ(injector.getWithArguments<InjFolder>(1, true).error().code(), code(pf::RuntimeErrorCode::InvalidValue));
    // InjSettings declares no initialiser that takes arguments. The same request is made again at
    // the end, where the code differs because a binding is found first.
    EXPECT_EQ(injector.getWithArguments<InjSettings>(1).error().code(), code(pf::RuntimeErrorCode::NoInitializer));

    // A module's factory answers instead; other binding kinds take no arguments.
    injector.addModule(std::make_shared<FolderModule>());
    EXPECT_EQ((*injector.getWithArguments<InjFolder>(std::string("b")))->path, "factory:b");
    injector.addModule(std::make_shared<CountingModule>());
    // A provider block now exists for InjSettings, so the failure is about the arguments and no
    // longer about a missing initialiser.
    EXPECT_EQ(injector.getWithArguments<InjSettings>(1).error().code(), code(pf::RuntimeErrorCode::InvalidArguments));
}

TEST(Injector, InjectsIntoExistingObjectsAndServesTheDefaultInjector) {
    // The default injector is shared by the whole process, so it is saved here and put back at the
    // end, or later tests would see this module's bindings.
    auto previous = Injector::defaultInjector();
    auto injector = std::make_shared<Injector>(std::vector<std::shared_ptr<InjectorModule>>{std::make_shared<StrategyModule>("d-")});
    Injector::setDefaultInjector(injector);
    auto c = std::make_shared<InjSubConsumer>();
    // The object was made without the injector; this call fills the requirements of its class and
    // its base in place.
    Injector::defaultInjector()->injectDependencies(*c);
    EXPECT_EQ(c->naming->nameFor(9), "d-9");
    EXPECT_NE(c->settings(), nullptr);  // the base's requirements and its own
    EXPECT_NE(c->queue, nullptr);
    Injector::setDefaultInjector(previous);
    EXPECT_EQ(Injector::defaultInjector(), previous);
}

TEST(Injector, ConcurrentRequestsMakeASingletonOnce) {
    auto module = std::make_shared<CountingModule>();
    Injector injector({module});
    // Sized before the threads start, so each one writes its own element and the vectors never
    // reallocate.
    std::vector<std::shared_ptr<InjConsumer>> got(8);
    std::vector<std::shared_ptr<InjQueue>> queues(8);
    {
        // A jthread joins when destroyed, so closing this block waits for all eight before the
        // results are read.
        std::vector<std::jthread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&, i] {
                got[i] = injector.get<InjConsumer>();
                // The queue is also requested while the consumer is being made, so its single
                // creation is contested from two routes.
                queues[i] = injector.get<InjQueue>();
            });
    }
    EXPECT_EQ(module->singletonRuns, 1);
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(got[i], got[0]);
        EXPECT_EQ(queues[i], queues[0]);
    }
}

} // namespace
