// Engine objects and shared objects crossing into Lua: identity, destroyed
// objects, dynamic types, ownership.
#include <memory>
#include <string>

#include "lua_test_util.h"
#include "platform/engine/objects/object.h"

namespace vanta::lua::test {
namespace {

// Binds small engine and shared types into a fresh Lua state and checks what scripts see when C++
// objects are pushed, destroyed or collected. Things live on the C++ stack and can be marked
// destroyed while Lua still refers to them; a Node goes by shared_ptr, so Lua can be its owner.
// World's functions take objects as handle, reference, pointer or shared_ptr, which lets the tests
// compare how each form treats the same object.
struct Thing : engine::Object {
    Thing() = default;
    explicit Thing(std::string n) { set_name(std::move(n)); }
    int Hello() const { return 42; }
    void Kill() { MarkDestroyed(); }
};
struct Special : Thing {
    std::string Extra() const { return "extra"; }
};
struct MoreSpecial : Special {};  // not registered

struct Node {
    // One counter for the whole process, so the exact counts checked below hold only if earlier
    // tests have let go of their nodes.
    static inline int live = 0;
    Node() { ++live; }
    ~Node() { --live; }
    int value = 1;
};

struct World {};

class Objects : public ::testing::Test {
protected:
    void SetUp() override {
        Class<engine::Object>(s, "Object").Property("name", [](const engine::Object& o) { return o.name(); });
        Class<Thing>(s, "Thing").Base<engine::Object>().Method("Hello", &Thing::Hello);
        Class<Special>(s, "Special").Base<Thing>().Method("Extra", &Special::Extra);
        Class<Node>(s, "Node").Ctor<>().Field("value", &Node::value);
        Class<World>(s, "World")
            .StaticMethod("IsAlive", [](engine::ObjRef<Thing> t) { return static_cast<bool>(t); })
            .StaticMethod("NameOf", [](const Thing& t) { return t.name(); })
            .StaticMethod("NameOrNil", [](Thing* t) { return t ? t->name() : std::string("nil"); })
            .StaticMethod("Keep", [this](std::shared_ptr<Node> n) { kept = std::move(n); })
            .StaticMethod("Kept", [this] { return kept; });
    }

    LuaState s;
    std::shared_ptr<Node> kept;
};

TEST_F(Objects, OneUserdataPerEngineObject) {
    Thing a("a");
    s.SetGlobal("x", &a);
    s.SetGlobal("y", &a);
    s.SetGlobal("z", engine::ObjRef<Thing>(&a));
    EXPECT_EQ(Eval(s, "return rawequal(x, y) and x == z"), "true");
    // All three globals have to go: a single one left would keep the shared userdata reachable,
    // and the collection would not force a new one.
    s.DoString("x, y, z = nil, nil, nil", "drop");
    s.CollectGarbage();
    s.SetGlobal("x", &a);
    EXPECT_EQ(Eval(s, "return x:Hello()"), "42") << "a new userdata after the old one was collected";
}

TEST_F(Objects, DestroyedObjectsRaiseNamingTheMember) {
    Thing t("door");
    s.SetGlobal("t", &t);
    EXPECT_EQ(Eval(s, "return tostring(t)"), "door (Thing)");
    t.Kill();
    // The message names the class that declares the member but the type of the object, hence
    // 'Object.name' with 'the Thing object'. A pointer parameter accepts nil, yet refuses a
    // destroyed object; only the handle lets the callee see it as dead.
    const Case cases[] = {
        {"method", "return t:Hello()", "error: case:1: Thing.Hello: the Thing object has been destroyed"},
        {"inherited property", "return t.name", "error: Object.name: the Thing object has been destroyed"},
        {"as a reference argument", "return World.NameOf(t)", "error: World.NameOf: the Thing object has been destroyed"},
        {"as a pointer argument", "return World.NameOrNil(t)", "error: World.NameOrNil: the Thing object has been destroyed"},
        {"a handle reads as dead", "return World.IsAlive(t)", "false"},
        {"tostring", "return tostring(t)", "Thing (destroyed)"},
        {"identity still holds", "return t == t", "true"},
    };
    for (const Case& c : cases) ExpectResult(Eval(s, c.code), c.expect, c.name);
}

TEST_F(Objects, PushingFindsTheMostDerivedRegisteredClass) {
    Special sp;
    MoreSpecial more;
    // The casts hide the real type from the compiler, so Extra is reachable only if the push looks
    // at the dynamic type. MoreSpecial has no binding of its own and falls back to Special, its
    // nearest registered base.
    s.SetGlobal("a", static_cast<engine::Object*>(&sp));
    s.SetGlobal("b", static_cast<Thing*>(&more));
    EXPECT_EQ(Eval(s, "return a:Extra()"), "extra");
    EXPECT_EQ(Eval(s, "return getmetatable(b) == Special and b:Extra()"), "extra");
    EXPECT_EQ(Eval(s, "return World.IsAlive(a)"), "true");
    s.SetGlobal("n", static_cast<Thing*>(nullptr));
    EXPECT_EQ(Eval(s, "return World.NameOrNil(n)"), "nil");
}

TEST_F(Objects, SharedObjectsKeepIdentityAndOwnership) {
    auto n = std::make_shared<Node>();
    std::weak_ptr<Node> w = n;
    s.SetGlobal("p", n);
    s.SetGlobal("q", n);
    EXPECT_EQ(Eval(s, "return rawequal(p, q)"), "true");
    n.reset();
    EXPECT_FALSE(w.expired()) << "Lua owns it now";
    EXPECT_EQ(Eval(s, "p.value = 5 return q.value"), "5");
    s.DoString("p, q = nil, nil", "drop");
    s.CollectGarbage();
    EXPECT_TRUE(w.expired()) << "released with its last userdata";

    // x is local, so once the chunk ends `kept` is the owner that has to carry the node through
    // the next collection.
    EXPECT_EQ(Eval(s, "local x = Node() World.Keep(x) return rawequal(World.Kept(), x)"), "true");
    s.CollectGarbage();
    EXPECT_EQ(Node::live, 1) << "C++ still holds the one made in Lua";
    kept.reset();
    EXPECT_EQ(Node::live, 0);
}

TEST_F(Objects, ObjectsOfAnotherKindAreNotTakenForThisOne) {
    s.SetGlobal("n", std::make_shared<Node>());
    EXPECT_EQ(Eval(s, "return World.NameOf(n)").find("bad argument #1 to 'World.NameOf' (Thing expected, got Node)") !=
                  std::string::npos,
              true);
    // io.stdout is a userdata that these bindings did not make, so the check must reject it
    // without reading it as one of their objects.
    EXPECT_NE(Eval(s, "return World.IsAlive(io.stdout)").find("bad argument #1 to 'World.IsAlive' (Thing expected, got userdata)"),
              std::string::npos);
}

}  // namespace
}  // namespace vanta::lua::test
