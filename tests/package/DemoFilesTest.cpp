// The demo camera file and the demo stream script, as shipped in the source tree: the camera
// points at the address the script serves by default, so the two work together out of the box.
#include <gtest/gtest.h>

#include <QFile>
#include <string>

#include "DemoStreamScript.h"
#include "core/CamerasFile.h"
#include "setup/IPCamAddress.h"
#include "support/TestPaths.h"

namespace {

TEST(DemoFiles, TheDemoCameraWatchesTheAddressTheDemoStreamServesByDefault) {
  const qvtest::DemoStreamAddress stream =
      qvtest::demoStreamAddress(qvtest::sourceDir() + QStringLiteral("/scripts/demo-stream"));
  ASSERT_GT(stream.port, 0) << "scripts/demo-stream names no default port";
  ASSERT_LE(stream.port, 65535);
  EXPECT_TRUE(stream.address.startsWith(QStringLiteral("http://127.0.0.1:")))
      << stream.address.toStdString();

  QFile f(qvtest::sourceDir() + QStringLiteral("/demo/demo.cams"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const qv::CamerasDecodeResult demo = qv::decodeCamerasFile(f.readAll(), QString());
  ASSERT_TRUE(demo.complete);
  ASSERT_EQ(demo.cameras.size(), 1u);
  const qv::TCameraSettings& camera = demo.cameras[0].settings;
  EXPECT_EQ(camera.ipcam_Port.toStdString(), std::to_string(stream.port));
  const qv::IPCamAddressParts parts{camera.ipcam_prefix,   camera.ipcam_IP,
                                    camera.ipcam_Port,     camera.ipcam_StreamURL,
                                    camera.ipcam_Username, camera.ipcam_Password};
  EXPECT_EQ(qv::ipCamConnection(parts, camera.ipcam_Authentication).displayUrl.toStdString(),
            stream.address.toStdString());
}

}  // namespace
