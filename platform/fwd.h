#pragma once
// Names of the engine's types without their definitions: for headers that only hold pointers
// or references to them (include the real header in the .cpp that uses them).
namespace mk {

class Object;
template <class T>
class Ref;
class Engine;
class EngineModule;
class SceneObject;
class Transform;
class Component;
class DataAsset;
class ContentLibrary;
struct ContentProblem;
struct ContentCheck;
class KeyValueStore;
class Log;
class Random;
class TweenManager;
class Sequence;
struct SequenceHandle;

struct TypeInfo;
template <class T>
class TypeBuilder;
struct CallbackList;

class PhysicsWorld;
class Collider;
class BoxCollider;
class SphereCollider;
class CapsuleCollider;
class Rigidbody;
class CharacterController;
struct Collision;

class Camera;
class MeshRenderer;
class Material;
class Animator;
class AnimatorController;
class AudioClip;
class AudioSource;

class Canvas;
class UIRect;
class UIImage;
class UIText;
class UIButton;

}  // namespace mk
