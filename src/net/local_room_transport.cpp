#include "net/local_room_transport.h"

#include <string>
#include <utility>

#include "engine/core/log.h"

namespace ff {

LocalRoomTransport::LocalRoomTransport(std::uint16_t port, EnetRoomTransportConfig client)
    : port_(port), clientConfig_(client) {}

LocalRoomTransport::~LocalRoomTransport() {
  // The client says goodbye to the server before the server goes.
  client_.reset();
  host_.reset();
}

void LocalRoomTransport::start() {
  EnetRoomHostConfig config;
  config.port = port_;
  // Serviced once a frame, it could not keep to a hold time shorter than a frame; and a handful of
  // players gain nothing from fewer datagrams or ticks (it is serviced twice a frame, close together).
  config.streamHoldSeconds = 0.0;
  config.minTickSeconds = 0.0;
  std::string error;
  host_ = EnetRoomHost::open(config, error);
  if (host_)
    eng::log::info("multiplayer: hosting a room server on UDP port " + std::to_string(port_) +
                   " for this machine and the local network");
  else
    eng::log::info("multiplayer: UDP port " + std::to_string(port_) + " is taken (" + error +
                   "); joining the room server another game on this machine hosts");
  client_ = std::make_unique<EnetRoomTransport>(ServerAddress{"127.0.0.1", port_}, clientConfig_);
}

bool LocalRoomTransport::send(RoomRequest request) {
  if (!client_) start();
  return client_->send(std::move(request));
}

double LocalRoomTransport::roundTripSeconds() const { return client_ ? client_->roundTripSeconds() : 0.0; }

void LocalRoomTransport::receive(std::vector<RoomDelivery>& out) {
  if (host_) host_->service(0);
  if (client_) client_->receive(out);
  if (host_) host_->service(0);
}

}  // namespace ff
