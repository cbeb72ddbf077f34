// window_gtk.cpp: the window "main" in GTK 3 with a WebKitGTK view of the page.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "shell/main_loop.hpp"

namespace marlow_desktop_lib::shell {

namespace {

constexpr int default_width = 1280;
constexpr int default_height = 820;
constexpr int smallest_width = 960;
constexpr int smallest_height = 640;

using Task = std::function<void()>;

gboolean run_task(gpointer data) {
  (*static_cast<Task*>(data))();
  // Makes the task run once: GLib drops the source and then calls `free_task`.
  return G_SOURCE_REMOVE;
}

void free_task(gpointer data) {
  // The temporary pointer deletes the task at the end of this statement.
  std::unique_ptr<Task>(static_cast<Task*>(data));
}

class WindowLoop final : public MainLoop {
 public:
  void post(Task task) override {
    // GLib owns the task until `free_task` runs.
    auto owned = std::make_unique<Task>(std::move(task));
    // GLib allows this call from any thread, and the task runs on the thread that iterates the
    // main loop. The priority is that of ordinary events, above GLib's usual idle priority, so a
    // busy window does not keep tasks waiting.
    g_idle_add_full(G_PRIORITY_DEFAULT, run_task, owned.release(), free_task);
  }

  void run() override { gtk_main(); }

  void quit() override {
    // Posted rather than called, so that it runs inside the loop on its thread. A quit that comes
    // before `run` therefore waits in the queue and ends the loop once it starts.
    post([] { gtk_main_quit(); });
  }

  void present(const std::string& address) override {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_name(window_, "main");
    gtk_window_set_title(GTK_WINDOW(window_), "Marlow");
    gtk_window_set_default_size(GTK_WINDOW(window_), default_width, default_height);
    GdkGeometry smallest{};
    smallest.min_width = smallest_width;
    smallest.min_height = smallest_height;
    // The hint mask makes GTK read only the minimum size; the zeroed fields are ignored.
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &smallest, GDK_HINT_MIN_SIZE);
    // Closing the window ends the loop, and with it the program.
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                       // The widget is going away, so the pointer is cleared; `has_window` and
                       // `show_main_window` then see no window instead of a dangling one.
                       static_cast<WindowLoop*>(self)->window_ = nullptr;
                       gtk_main_quit();
                     }),
                     this);
    GtkWidget* view = webkit_web_view_new();
    // The container takes over the view's floating reference, so the view is destroyed with the
    // window and needs no release here.
    gtk_container_add(GTK_CONTAINER(window_), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address.c_str());
    gtk_widget_show_all(window_);
  }

  void show_main_window() override {
    if (window_ == nullptr) return;
    gtk_widget_show(window_);
    gtk_window_deiconify(GTK_WINDOW(window_));
    gtk_window_present(GTK_WINDOW(window_));
  }

  bool has_window() const override { return window_ != nullptr; }

 private:
  GtkWidget* window_ = nullptr;
};

}  // namespace

std::unique_ptr<MainLoop> make_window_loop() {
  // Unlike `gtk_init`, this returns false instead of ending the process when there is no display,
  // and the caller gets null.
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  return std::make_unique<WindowLoop>();
}

}  // namespace marlow_desktop_lib::shell
