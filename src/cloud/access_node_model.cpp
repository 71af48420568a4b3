#include "cloud/access_node_model.h"

namespace norvale::cloud {

void AccessNodeModel::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeIfPresent("accountExisted", accountExisted);
  coder.encodeIfPresent("nodeName", nodeName);
  coder.encodeIfPresent("uacNodeUrl", uacNodeUrl);
  coder.encodeIfPresent("mgrNodeUrl", mgrNodeUrl);
  coder.encodeIfPresent("crCode", crCode);
  coder.encodeIfPresent("ctCode", ctCode);
}

AccessNodeModel AccessNodeModel::initWithCoder(const platform::KeyedUnarchiver& coder) {
  AccessNodeModel m;
  m.accountExisted = coder.decodeText("accountExisted");
  m.nodeName = coder.decodeText("nodeName");
  m.uacNodeUrl = coder.decodeText("uacNodeUrl");
  m.mgrNodeUrl = coder.decodeText("mgrNodeUrl");
  m.crCode = coder.decodeText("crCode");
  m.ctCode = coder.decodeText("ctCode");
  return m;
}

}  // namespace norvale::cloud
