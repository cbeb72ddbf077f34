// app.tsx: the frame around every screen: title bar, navigation, the error display and the
// current screen. Screens join the table below as their commands arrive.
import type { ComponentType } from 'preact';
import { useEffect, useState } from 'preact/hooks';

import { FolderDialog } from './components/folder_dialog';
import { dismissError, watchErrors, type Shown } from './errors';
import { AboutScreen } from './screens/about';
import { AiSettingsScreen } from './screens/ai_settings';
import { BusinessScreen } from './screens/business';
import { BackupsScreen } from './screens/backups';
import { Accounts } from './screens/accounts';
import { BillsScreen } from './screens/bills';
import { BudgetsScreen } from './screens/budgets';
import { BanksScreen } from './screens/banks';
import { CalculatorsScreen } from './screens/calculators';
import { CashFlowScreen } from './screens/cashflow';
import { DebtsScreen } from './screens/debts';
import { DocumentsScreen } from './screens/documents';
import { EstateScreen } from './screens/estate';
import { EstateDocumentsScreen } from './screens/estate_documents';
import { Categories } from './screens/categories';
import { Close } from './screens/close';
import { ConnectionsScreen } from './screens/connections';
import { ExportsScreen } from './screens/exports';
import { FamilyTimelineScreen } from './screens/family_timeline';
import { Home } from './screens/home';
import { GoalsScreen } from './screens/goals';
import { HouseholdSyncScreen } from './screens/household_sync';
import { ImportScreen } from './screens/import';
import { InvestmentsScreen } from './screens/investments';
import { Merchants } from './screens/merchants';
import { MineYoursScreen } from './screens/mine_yours';
import { ModelsScreen } from './screens/models';
import { NetWorthScreen } from './screens/net_worth';
import { OverviewScreen } from './screens/overview';
import { PlanResultsScreen } from './screens/plan_results';
import { PlanCheckScreen } from './screens/plan_check';
import { PlansScreen } from './screens/plans';
import { WhatIfScreen } from './screens/whatif';
import { ProgressScreen } from './screens/progress';
import { RecapScreen } from './screens/recap';
import { RetirementScreen } from './screens/retirement';
import { StockOptionsScreen } from './screens/stock_options';
import { SurvivorScreen } from './screens/survivor';
import { ReturnsScreen } from './screens/returns';
import { Rules } from './screens/rules';
import { UpdateBanner } from './screens/services';
import { StudentLoansScreen } from './screens/student_loans';
import { TaxesScreen } from './screens/taxes';
import { Transactions } from './screens/transactions';

type Screen = { path: string; title: string; view: ComponentType };

export const screens: Screen[] = [
  { path: 'home', title: 'Home', view: Home },
  { path: 'overview', title: 'Overview', view: OverviewScreen },
  { path: 'recap', title: 'Weekly recap', view: RecapScreen },
  { path: 'net-worth', title: 'Net worth', view: NetWorthScreen },
  { path: 'accounts', title: 'Accounts', view: Accounts },
  { path: 'transactions', title: 'Transactions', view: Transactions },
  { path: 'import', title: 'Import', view: ImportScreen },
  { path: 'documents', title: 'Documents', view: DocumentsScreen },
  { path: 'banks', title: 'Banks', view: BanksScreen },
  { path: 'categories', title: 'Categories', view: Categories },
  { path: 'merchants', title: 'Merchants', view: Merchants },
  { path: 'rules', title: 'Rules', view: Rules },
  { path: 'close', title: 'Close', view: Close },
  { path: 'budgets', title: 'Budgets', view: BudgetsScreen },
  { path: 'bills', title: 'Bills', view: BillsScreen },
  { path: 'cash-flow', title: 'Cash flow', view: CashFlowScreen },
  { path: 'business', title: 'Business', view: BusinessScreen },
  { path: 'exports', title: 'Exports', view: ExportsScreen },
  { path: 'taxes', title: 'Taxes', view: TaxesScreen },
  { path: 'retirement', title: 'Retirement', view: RetirementScreen },
  { path: 'plans', title: 'Plans', view: PlansScreen },
  { path: 'what-if', title: 'What if', view: WhatIfScreen },
  { path: 'plan', title: 'Plan results', view: PlanResultsScreen },
  { path: 'goals', title: 'Goals', view: GoalsScreen },
  { path: 'debts', title: 'Debts', view: DebtsScreen },
  { path: 'returns', title: 'Returns', view: ReturnsScreen },
  { path: 'investments', title: 'Investments', view: InvestmentsScreen },
  { path: 'student-loans', title: 'Student loans', view: StudentLoansScreen },
  { path: 'plan-check', title: 'Plan check', view: PlanCheckScreen },
  { path: 'progress', title: 'Progress', view: ProgressScreen },
  { path: 'calculators', title: 'Calculators', view: CalculatorsScreen },
  { path: 'stock-options', title: 'Stock options', view: StockOptionsScreen },
  { path: 'estate', title: 'Estate', view: EstateScreen },
  { path: 'estate-documents', title: 'Estate documents', view: EstateDocumentsScreen },
  { path: 'survivor', title: 'Survivor', view: SurvivorScreen },
  { path: 'family-timeline', title: 'Family timeline', view: FamilyTimelineScreen },
  { path: 'backups', title: 'Backups', view: BackupsScreen },
  { path: 'connections', title: 'Connections', view: ConnectionsScreen },
  { path: 'mine-yours-ours', title: 'Mine, yours, ours', view: MineYoursScreen },
  { path: 'ai', title: 'AI', view: AiSettingsScreen },
  { path: 'models', title: 'Models', view: ModelsScreen },
  { path: 'household', title: 'Household', view: HouseholdSyncScreen },
  { path: 'about', title: 'About', view: AboutScreen },
];

// The screen named by the address ("#/home", "#/transactions?uncategorized=1"), else the first.
function screenOf(hash: string): Screen {
  const path = hash.startsWith('#/') ? hash.slice(2).split('?')[0] : '';
  return screens.find((screen) => screen.path === path) ?? screens[0];
}

function useScreen(): Screen {
  const [screen, setScreen] = useState(() => screenOf(location.hash));
  useEffect(() => {
    const follow = () => setScreen(screenOf(location.hash));
    addEventListener('hashchange', follow);
    return () => removeEventListener('hashchange', follow);
  }, []);
  return screen;
}

export function ErrorDisplay() {
  const [list, setList] = useState<Shown[]>([]);
  useEffect(() => watchErrors(setList), []);
  if (list.length === 0) return null;
  return (
    <div class="errors" role="alert">
      {list.map((entry) => (
        <div class="error" key={entry.id}>
          <p class="error-text">{entry.message}</p>
          <button type="button" onClick={() => dismissError(entry.id)} aria-label="Dismiss">
            ×
          </button>
        </div>
      ))}
    </div>
  );
}

export function App() {
  const screen = useScreen();
  const View = screen.view;
  useEffect(() => {
    document.title = `${screen.title} · Marlow`;
  }, [screen]);
  return (
    <div class="frame">
      <header class="bar">
        <span class="brand">Marlow</span>
      </header>
      <nav class="nav" aria-label="Screens">
        {screens.map((entry) => (
          <a
            key={entry.path}
            href={`#/${entry.path}`}
            class={entry === screen ? 'nav-item current' : 'nav-item'}
            aria-current={entry === screen ? 'page' : undefined}
          >
            {entry.title}
          </a>
        ))}
      </nav>
      <main class="screen">
        <ErrorDisplay />
        <UpdateBanner />
        <h1>{screen.title}</h1>
        <View key={screen.path} />
      </main>
      <FolderDialog />
    </div>
  );
}
