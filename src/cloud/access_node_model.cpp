/*
 * Archives and restores the node record field by field through the shared record-archive helpers.
 */
#include "cloud/access_node_model.h"

#include "cloud/record_archive.h"

namespace norvale::cloud {

void AccessNodeModel::encodeWithCoder(platform::KeyedArchiver& coder) const { encodeFields(*this, coder); }

AccessNodeModel AccessNodeModel::initWithCoder(const platform::KeyedUnarchiver& coder) {
  return decodeFields<AccessNodeModel>(coder);
}

}  // namespace norvale::cloud
