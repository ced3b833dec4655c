// The worker that runs the core (worker.js after the module, in the page as #worker-source):
// started from a blob: URL, started again after it fails, each export's replies matched to it.

// Starts the worker and asks it for the core's formats table in LANGUAGE. handlers:
// formats(table), warm(), failed(message) for a core that would not start. Gives export().
export function startExporter(language, handlers) {
  let worker = null;
  let url = null;
  const pending = new Map();  // export id -> {resolve, onStage}
  let nextId = 1;

  const failAll = (message, outOfMemory) => {
    for (const [id, waiter] of pending) waiter.resolve({type: 'error', id, message, outOfMemory});
    pending.clear();
  };

  const receive = (message) => {
    if (message.type === 'formats') return handlers.formats(message.formats);
    if (message.type === 'warm') return handlers.warm();
    if (message.type === 'error' && message.id === undefined) {
      return handlers.failed(message.message);
    }
    const waiter = pending.get(message.id);
    if (!waiter) return;
    if (message.type === 'stage') {
      waiter.onStage(message.stage);
    } else {
      pending.delete(message.id);
      waiter.resolve(message);
    }
  };

  const spawn = () => {
    const source = document.getElementById('worker-source').textContent;
    if (url) URL.revokeObjectURL(url);
    url = URL.createObjectURL(new Blob([source], {type: 'text/javascript'}));
    worker = new Worker(url);
    worker.onmessage = (event) => receive(event.data);
    worker.onerror = (event) => {
      event.preventDefault();
      failAll(event.message || 'error', /memory/i.test(event.message || ''));
      worker.terminate();
      spawn();
    };
  };

  spawn();
  worker.postMessage({type: 'formats', language});

  // Exports a draft with the command line's options; onStage(stage) as it goes. Gives the
  // worker's {type: 'result', report, file} or {type: 'error', unreadable, outOfMemory, message}.
  const exportDraft = (draft, {args, settingNames}, onStage) => {
    const id = nextId++;
    return new Promise((resolve) => {
      pending.set(id, {resolve, onStage});
      worker.postMessage({type: 'export', id, target: draft.target, files: draft.files, args,
                          settingNames, language, nameHint: draft.nameHint});
    });
  };
  return {export: exportDraft};
}
