/*
 * Finds the primary item's id in the meta box, then looks up its type and its turning properties
 * by that id.
 */
#include "platform/heif/primary_item.h"

#include "platform/heif/boxes.h"
#include "platform/heif/container_orientation.h"

namespace QUOR::Impl {

PrimaryItem FindPrimaryItem(ByteView file) {
  ByteReader meta = FindBox(ByteReader(file, eQUORErrorFailed), "meta");
  // The header's version and flags stand before the child boxes.
  meta.Skip(sizeof(FullBoxHeader));
  const uint32_t id = FindPrimaryItemId(meta);

  const ByteView type = FindItemType(FindBox(meta, "iinf"), id);
  PrimaryItem item = {.exists = !type.empty(), .isHevc = StartsWith(type, "hvc1")};
  for (Box& property : FindProperties(FindBox(meta, "iprp"), id)) {
    if (property.Is("irot")) {
      // Order matters: a quarter turn and then a mirror differs from the reverse.
      item.transform = Composed(item.transform, ContainerRotation(property.body.U8()));
    }
    if (property.Is("imir"))
      item.transform = Composed(item.transform, ContainerMirror(property.body.U8()));
  }
  return item;
}

}  // namespace QUOR::Impl
