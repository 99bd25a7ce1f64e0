/*
 * Copies object trees with Engine::Instantiate and checks what the copy shares with its source and
 * what it gets anew, then checks the component registry that describes fields by name. The helper
 * behaviours take different copying paths: described fields, a hand-written OnCloned, an OnCloned
 * that throws, and a type without a default constructor. The tests build a source tree, copy it
 * and compare the two, reading callbacks from the shared event list where timing matters. The
 * registry test runs without the fixture, so it resets the engine itself.
 */
#include "engine_fixture.h"
#include "ui_components.h"
#include "platform/engine/assets/resources.h"
#include "platform/engine/scene/scene.h"
#include "platform/engine/objects/transform.h"

namespace vanta::engine::test {
namespace {

class Instantiate : public EngineTest {};

// A registered component with references and plain values.
class Linker : public Behaviour {
public:
    static void BindType(ComponentTypeBuilder<Linker>& b) {
        // awakes is not bound, so a clone starts at its initial 0 and counts its own Awake calls.
        // With it bound, a source already awoken once would hand over a 1, and the test's expected
        // value of 1 would no longer prove that the clone woke.
        b.Name("Linker")
            .Base<Behaviour>()
            .Field("count", &Linker::count)
            .Field("label", &Linker::label)
            .Field("offset", &Linker::offset)
            .Field("tint", &Linker::tint)
            .Field("target", &Linker::target)
            .Field("partner", &Linker::partner)
            .Field("outside", &Linker::outside);
    }
    int count = 0;
    std::string label;
    Vector3 offset;
    Color tint;
    // The three references cover the cases that copying tells apart: a transform inside the tree,
    // another Linker inside the tree, and an object outside it. The first two are redirected to
    // the clone's counterparts, the last keeps pointing at the same object.
    ObjRef<Transform> target;
    ObjRef<Linker> partner;
    ObjRef<SceneObject> outside;
    int awakes = 0;

protected:
    void Awake() override { ++awakes; }
};

// Not described to the registry: copies its state itself.
class Custom : public Behaviour {
public:
    int secret = 0;
    ObjRef<Custom> self;
    // Called on the new component with the original as src, so the cast holds because both have
    // the same type. The map leads from an original object to its counterpart in the copy;
    // assigning s.self directly would leave the clone pointing back at the source.
    void OnCloned(const Component& src, const CloneMap& map) override {
        auto& s = static_cast<const Custom&>(src);
        secret = s.secret;
        self = map.MapAs(s.self.get());
    }
};

// Fails while being copied; counts its live instances.
class Fragile : public Behaviour {
public:
    static inline int live = 0;
    Fragile() { ++live; }
    ~Fragile() override { --live; }
    void OnCloned(const Component&, const CloneMap&) override { throw InvalidOperationException("no copies"); }
};

// Only constructible with arguments: cannot be copied.
class NoFactory : public Behaviour {
public:
    explicit NoFactory(int) {}
};

TEST_F(Instantiate, DeepCopiesTreeComponentsAndFields) {
    auto* root = SceneObject::Create("Panel");
    root->set_layer(5);
    root->transform()->set_localPosition({1, 2, 3});
    auto* child = SceneObject::Create("Title");
    child->transform()->SetParent(root->transform(), false);
    child->transform()->set_localScale({2, 2, 2});
    // Switched off before its components are added, so the Text and Linker below do not get Awake.
    // The flag is copied too, which is why the child's cloned Linker still reads 0 awakes at the
    // end.
    child->SetActive(false);
    child->set_tag("Header");
    auto* text = child->AddComponent<Text>();
    text->set_text("Hello");
    text->set_fontSize(30);
    text->set_color(Color::red());
    text->set_raycastTarget(false);
    auto* image = root->AddComponent<Image>();
    image->set_fillAmount(0.25f);
    image->set_type(Image::Type::Filled);
    image->set_enabled(false);
    auto* outsider = SceneObject::Create("Outsider");
    auto* link = root->AddComponent<Linker>();
    auto* link2 = child->AddComponent<Linker>();
    link->count = 7;
    link->label = "L";
    link->offset = {1, 1, 1};
    link->tint = Color::blue();
    link->target = child->transform();
    link->partner = link2;
    link->outside = outsider;
    auto* custom = root->AddComponent<Custom>();
    custom->secret = 42;
    custom->self = custom;

    SceneObject* copy = Engine::Instantiate(root);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, root);
    EXPECT_EQ(copy->name(), "Panel(Clone)");
    EXPECT_EQ(copy->layer(), 5);
    EXPECT_EQ(copy->scene(), SceneManager::GetActiveScene());
    EXPECT_EQ(copy->transform()->position(), Vector3(1, 2, 3));
    ASSERT_EQ(copy->transform()->childCount(), 1);
    SceneObject* ccopy = copy->transform()->GetChild(0)->sceneObject();
    EXPECT_EQ(ccopy->name(), "Title");
    EXPECT_FALSE(ccopy->activeSelf());
    EXPECT_EQ(ccopy->tag(), "Header");
    EXPECT_EQ(ccopy->transform()->localScale(), Vector3(2, 2, 2));

    auto* t2 = ccopy->GetComponent<Text>();
    ASSERT_NE(t2, nullptr);
    EXPECT_NE(t2, text);
    EXPECT_EQ(t2->text(), "Hello");
    EXPECT_EQ(t2->fontSize(), 30);
    EXPECT_EQ(t2->color(), Color::red());
    EXPECT_FALSE(t2->raycastTarget());
    auto* i2 = copy->GetComponent<Image>();
    EXPECT_EQ(i2->fillAmount(), 0.25f);
    EXPECT_EQ(i2->type(), Image::Type::Filled);
    EXPECT_FALSE(i2->enabled());

    auto* l2 = copy->GetComponent<Linker>();
    EXPECT_EQ(l2->count, 7);
    EXPECT_EQ(l2->label, "L");
    EXPECT_EQ(l2->offset, Vector3(1, 1, 1));
    EXPECT_EQ(l2->tint, Color::blue());
    EXPECT_EQ(l2->target.get(), ccopy->transform()) << "references inside the tree point into the copy";
    EXPECT_EQ(l2->partner.get(), ccopy->GetComponent<Linker>());
    EXPECT_EQ(l2->outside.get(), outsider) << "references outside the tree are kept";
    EXPECT_EQ(l2->awakes, 1);
    EXPECT_EQ(ccopy->GetComponent<Linker>()->awakes, 0) << "inactive in the copy too";

    auto* c2 = copy->GetComponent<Custom>();
    EXPECT_EQ(c2->secret, 42);
    EXPECT_EQ(c2->self.get(), c2);
    // Still 1: copying a live component does not wake the source a second time.
    EXPECT_EQ(link->awakes, 1);
    EXPECT_EQ(link->target.get(), child->transform()) << "the original is untouched";
}

TEST_F(Instantiate, PlacementWithAndWithoutParent) {
    auto* original = SceneObject::Create("o");
    original->transform()->set_localPosition({1, 0, 0});
    auto* parent = SceneObject::Create("p");
    parent->transform()->set_localPosition({10, 0, 0});
    SceneObject* local = Engine::Instantiate(original, parent->transform());
    EXPECT_EQ(local->transform()->parent(), parent->transform());
    // Without the third argument the local position is kept, so under a parent at x = 10 the copy
    // lands at 10 + 1 = 11. Passing true keeps the world position instead: the copy stays at x =
    // 1, which makes its local x 1 - 10 = -9.
    EXPECT_EQ(local->transform()->localPosition(), Vector3(1, 0, 0));
    EXPECT_EQ(local->transform()->position(), Vector3(11, 0, 0));
    SceneObject* world = Engine::Instantiate(original, parent->transform(), true);
    EXPECT_EQ(world->transform()->position(), Vector3(1, 0, 0));
    SceneObject* placed = Engine::Instantiate(original, Vector3(0, 5, 0), Quaternion::Euler(0, 90, 0));
    EXPECT_EQ(placed->transform()->position(), Vector3(0, 5, 0));
    EXPECT_TRUE(placed->transform()->rotation() == Quaternion::Euler(0, 90, 0));
    auto* text = original->AddComponent<Text>();
    // Given a component, the call copies the whole object that owns it and returns the matching
    // component of the copy, hence the object's name with the suffix.
    Text* textCopy = Engine::Instantiate(text);
    EXPECT_NE(textCopy, text);
    EXPECT_EQ(textCopy->sceneObject()->name(), "o(Clone)");
}

TEST_F(Instantiate, TemplatesStayOutOfScenesAndWakeOnlyAsCopies) {
    SceneObject* tpl = SceneObject::CreateDetached("__VANTA__");
    auto* rec = tpl->AddComponent<Rec>("T");
    Resources::Add("Templates/Host", tpl);
    EXPECT_EQ(Resources::Load<SceneObject>("Templates/Host"), tpl);
    // A path that exists but holds another type yields null, not a wrongly typed pointer.
    EXPECT_EQ(Resources::Load<Material>("Templates/Host"), nullptr);
    Steps(1);
    EXPECT_TRUE(TakeEvents().empty());
    SceneObject* copy = Engine::Instantiate(tpl);
    // Rec describes no fields, so its id is not copied and it reports the object's name.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"__VANTA__(Clone).Awake", "__VANTA__(Clone).OnEnable"}));
    // The events came from the copy; the template itself is still asleep and does not count among
    // the scene's roots, so rootCount is 1 for the copy alone.
    EXPECT_FALSE(rec->awoken());
    EXPECT_EQ(SceneManager::GetActiveScene()->rootCount(), 1);
    EXPECT_TRUE(copy->isLive());
    SceneObject* detachedCopy = Engine::InstantiateDetached(tpl);
    EXPECT_FALSE(detachedCopy->isLive());
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(Instantiate, UncopyableComponentFailsLoudlyWithoutPartialCopies) {
    auto* root = SceneObject::Create("r");
    auto* child = SceneObject::Create("c");
    child->transform()->SetParent(root->transform());
    root->AddComponent<Text>();
    child->AddComponent<NoFactory>(1);
    // Compared after the failed copy: any object left behind by a half-made tree would raise it.
    int before = SceneManager::GetActiveScene()->objectCount();
    EXPECT_THROW(Engine::Instantiate(root), InvalidOperationException);
    EXPECT_EQ(SceneManager::GetActiveScene()->objectCount(), before);
    // Takes the NoFactory out of the tree, so the next throw can come only from Fragile.
    Engine::DestroyImmediate(child);
    auto* fragileHost = SceneObject::Create("f");
    fragileHost->transform()->SetParent(root->transform());
    fragileHost->AddComponent<Fragile>();
    before = SceneManager::GetActiveScene()->objectCount();
    EXPECT_THROW(Engine::Instantiate(root), InvalidOperationException);
    EXPECT_EQ(SceneManager::GetActiveScene()->objectCount(), before);
    Steps(1);  // freed memory is reclaimed once no engine call is running
    EXPECT_EQ(Fragile::live, 1) << "the half-made copy was freed";
    EXPECT_THROW(Engine::Instantiate(static_cast<SceneObject*>(nullptr)), ArgumentNullException);
    ObjRef<SceneObject> gone(SceneObject::Create("gone"));
    Engine::DestroyImmediate(gone);
    // The destroyed object's handle reads null, so this meets the same refusal as the plain null
    // above.
    EXPECT_THROW(Engine::Instantiate(gone.get()), ArgumentNullException);
}

class OnlyRegisteredHere : public Behaviour {};

TEST(ComponentTypesTest, RegistryDescribesTypesAndChecksValues) {
    Engine::ResetForTests();
    const ComponentType* image = ComponentTypes::Find("Image");
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->creatable());
    EXPECT_EQ(image->base(), ComponentTypes::Find("MaskableGraphic"));
    EXPECT_TRUE(image->IsSubclassOf(*ComponentTypes::Find("Graphic")));
    EXPECT_TRUE(image->IsSubclassOf(*ComponentTypes::Find("Behaviour")));
    EXPECT_FALSE(ComponentTypes::Find("Graphic")->creatable());
    ASSERT_NE(image->FindField("color"), nullptr) << "inherited field";
    EXPECT_EQ(image->FindField("color")->kind, FieldKind::Color);
    EXPECT_EQ(image->FindField("type")->kind, FieldKind::Int);
    EXPECT_EQ(image->FindField("sprite")->kind, FieldKind::ObjectRef);
    EXPECT_EQ(image->FindField("missing"), nullptr);
    EXPECT_EQ(ComponentTypes::Find("Transform")->FindField("localPosition")->kind, FieldKind::Vector3);
    // Must come before Register below: a type is unknown to Find until something first uses or
    // registers it.
    EXPECT_EQ(ComponentTypes::Find("OnlyRegisteredHere"), nullptr) << "not used yet";
    EXPECT_EQ(ComponentTypes::Register<OnlyRegisteredHere>().name(), "OnlyRegisteredHere");
    EXPECT_EQ(ComponentTypes::Find("OnlyRegisteredHere"), &ComponentTypes::Of<OnlyRegisteredHere>());

    auto* o = SceneObject::Create("o");
    auto* text = o->AddComponent<Text>();
    const ComponentType* textType = ComponentTypes::TypeOf(*text);
    ASSERT_NE(textType, nullptr);
    const FieldInfo* f = textType->FindField("fontSize");
    // Picks the value's alternative by index rather than leaving it to the type of 40; a string in
    // the same field is refused.
    f->set(*text, FieldValue(std::in_place_index<1>, 40));
    EXPECT_EQ(text->fontSize(), 40);
    EXPECT_THROW(f->set(*text, FieldValue(std::string("big"))), ArgumentException);
    const FieldInfo* mat = textType->FindField("material");
    Material* m = Material::Create(Shader::Find("UI/Default"));
    // The value carries a plain Object pointer, so the setter has to test the real type when it
    // runs: a Material passes, the SceneObject below throws, and null is accepted.
    mat->set(*text, FieldValue(static_cast<Object*>(m)));
    EXPECT_EQ(text->assignedMaterial(), m);
    EXPECT_THROW(mat->set(*text, FieldValue(static_cast<Object*>(o))), ArgumentException) << "wrong object type";
    EXPECT_FALSE(mat->accepts(o));
    EXPECT_TRUE(mat->accepts(nullptr));
    Engine::ResetForTests();
}

}  // namespace
}  // namespace vanta::engine::test
