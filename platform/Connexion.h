#pragma once
// What the protocol needs of an established connection: the client socket's connection implements it, and
// tests replace it with a scripted one.
#include <cstdint>

// The platform would raise an error here: the operation failed, its error handler kept the error number, and that
// number is the calling thread's last OS error.
inline constexpr int32_t ErreurLevee = -2;

class IConnexion
{
  public:
    virtual ~IConnexion() = default;
    // True while the connection is established.
    [[nodiscard]] virtual bool Connected() const noexcept = 0;
    // Bytes accepted by the system; -1 when the send would block; 0 when not connected; ErreurLevee.
    [[nodiscard]] virtual int32_t SendBuf(const void *tampon, int32_t nombre) noexcept = 0;
    // Bytes read (never more than are available); 0 when not connected or the peer closed; -1 when nothing can be
    // read now; ErreurLevee.
    [[nodiscard]] virtual int32_t ReceiveBuf(void *tampon, int32_t nombre) noexcept = 0;
};
