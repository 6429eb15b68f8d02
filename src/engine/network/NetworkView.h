#pragma once
// NetworkView: a scene object's identity on the network. Remote calls and stream updates are addressed
// to its view id; its owner actor decides who controls it. Views of objects instantiated over the
// network get their id and owner from the network service before their Awake; a view authored in a
// scene (or added by code) carries a fixed id below 1000, and such a scene view, like a room object
// (owner 0), is controlled by the current master client. While the client reconnects after a drop, its
// own objects stay its own and room objects and scene views are nobody's here.
//
// Components on the same object that implement NetworkObserved are streamed by the owner at the
// service's send rate and read on every other member, in the order of the object's components.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/network/NetworkValue.h"

namespace engine {

class NetworkService;

// A component whose state the owner streams (unreliable, newest wins).
class NetworkObserved {
 public:
  virtual ~NetworkObserved() = default;
  // On the owner, when an update is due: append this component's state.
  virtual void OnWriteStream(NetArray& out) = 0;
  // On every other member, with what the owner's OnWriteStream appended.
  virtual void OnReadStream(const NetArray& in) = 0;
};

class NetworkView : public Component {
 public:
  // Authored for scene views; given by the service for instantiated objects. 0: not on the network.
  int viewId = 0;

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  void OnDestroy() override;

  // Changes the id (a scene view set up by code); the view is found under the new id from now on.
  void SetViewId(int32_t id);
  int32_t ViewId() const { return viewId; }
  // The member that created it; 0 for room objects and scene views.
  int32_t OwnerActor() const { return ownerActor_; }
  // Who controls it now: the owner, or the master client for room objects and scene views (0 when
  // not in a room).
  int32_t ControllerActor() const;
  bool IsRoomObject() const { return instantiated_ && ownerActor_ == 0; }
  bool IsSceneView() const { return !instantiated_; }
  bool IsInstantiated() const { return instantiated_; }
  // True when this client controls the view; outside a room every view is this client's own.
  bool IsMine() const;
  const std::string& TemplateName() const { return templateName_; }
  // What the creator passed along with the instantiation.
  const NetArray& InstantiationData() const { return data_; }

 private:
  friend class NetworkService;
  void Register();
  void Unregister();

  int32_t registeredId_ = 0;
  int32_t ownerActor_ = 0;
  bool instantiated_ = false;
  std::string templateName_;
  NetArray data_;
};

}  // namespace engine
