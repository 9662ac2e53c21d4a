// SPDX-License-Identifier: Apache-2.0
#include "app/qt/udisks_descriptor_request.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QVariantMap>

namespace bootlens {
namespace {

// Obtains a read-only descriptor of a block device from udisks2 over D-Bus, so that the caller
// need not open the node itself. Two calls must follow in order: ResolveDevice turns the node's
// path into an object path, and OpenDevice on that object returns the descriptor. A failure comes
// back as text in the result, with a flag that tells whether asking for other drives would fail
// the same way.
const QString kService = QStringLiteral("org.freedesktop.UDisks2");

// Long enough for the user to answer polkit's password dialog.
constexpr int kInteractiveTimeoutMs = 120 * 1000;

HandedOverDescriptor Failed(const QString& text, bool for_all = false) {
  HandedOverDescriptor result;
  result.error = text.toStdString();
  result.refused_for_all = for_all;
  return result;
}

// Errors that would come again for every other drive: no udisks2, or polkit's (or the
// user's) no.
bool RefusedForAll(const QDBusError& error) {
  // The name is matched by its beginning because udisks2 has longer variants, such as
  // NotAuthorizedDismissed for a dialog the user closed.
  return error.type() == QDBusError::ServiceUnknown || error.type() == QDBusError::NoServer ||
         error.type() == QDBusError::Disconnected || error.type() == QDBusError::AccessDenied ||
         error.name().startsWith(QStringLiteral("org.freedesktop.UDisks2.Error.NotAuthorized"));
}

}  // namespace

HandedOverDescriptor RequestDescriptorFromUdisks(const QDBusConnection& bus,
                                                 const std::string& node) {
  if (!bus.isConnected())
    return Failed(QStringLiteral("no system bus"), true);
  // Descriptor passing is negotiated per connection; without it the reply to OpenDevice could not
  // carry one.
  if (!bus.connectionCapabilities().testFlag(QDBusConnection::UnixFileDescriptorPassing))
    return Failed(QStringLiteral("the bus passes no descriptors"), true);

  QDBusMessage resolve = QDBusMessage::createMethodCall(
      kService, QStringLiteral("/org/freedesktop/UDisks2/Manager"),
      QStringLiteral("org.freedesktop.UDisks2.Manager"), QStringLiteral("ResolveDevice"));
  resolve << QVariantMap{{QStringLiteral("path"), QString::fromStdString(node)}} << QVariantMap{};
  const QDBusReply<QList<QDBusObjectPath>> objects = bus.call(resolve);
  if (!objects.isValid())
    return Failed(objects.error().message(), RefusedForAll(objects.error()));
  // A valid reply may still hold an empty list, and first() below needs an element. This concerns
  // one node only, so the flag stays false.
  if (objects.value().isEmpty())
    return Failed(QStringLiteral("udisks2 knows no block device ") + QString::fromStdString(node));

  QDBusMessage open = QDBusMessage::createMethodCall(
      kService, objects.value().first().path(), QStringLiteral("org.freedesktop.UDisks2.Block"),
      QStringLiteral("OpenDevice"));
  // The empty options leave auth.no_user_interaction unset, so polkit may show its dialog.
  open << QString::fromLatin1(kUdisksOpenMode) << QVariantMap{};
  // Blocks the calling thread until the answer or the timeout; the usual D-Bus default of about 25
  // seconds could run out while a password is being typed.
  const QDBusReply<QDBusUnixFileDescriptor> descriptor =
      bus.call(open, QDBus::Block, kInteractiveTimeoutMs);
  if (!descriptor.isValid())
    return Failed(descriptor.error().message(), RefusedForAll(descriptor.error()));
  if (!descriptor.value().isValid())
    return Failed(QStringLiteral("udisks2 handed over no descriptor"));

  // The reply closes its own descriptor when it is destroyed, so the result needs a duplicate that
  // outlives it.
  HandedOverDescriptor result;
  // Kept only when it is open for reading alone, whatever the other side sent.
  result.fd = UniqueFd::DuplicateReadOnly(descriptor.value().fileDescriptor());
  if (!result.fd.valid())
    result.error = "the descriptor udisks2 handed over is not read-only";
  return result;
}

}  // namespace bootlens
